#pragma once
// Interfaces that the host implements and hands to a plug-in: host application, component handler,
// messages, attribute lists, streams and parameter changes. Thread tags: see vst3.hpp.

#include "vst3/funknown.hpp"

namespace vst3 {

class IHostApplication : public FUnknown {
 public:
  // We: [not called], these two. Plug-ins: [any thread]; neither keeps state or calls anything back.
  virtual tresult getName(char16* name) = 0;  // a String128
  // A new message or attribute list, owned by the caller.
  virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;
  static constexpr Uid iid = make_uid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);

 protected:
  ~IHostApplication() = default;
};

class IComponentHandler : public FUnknown {
 public:
  // We: [not called], all four. Plug-ins: [any thread], mostly from the editor; none calls back or blocks
  // for long.
  virtual tresult beginEdit(ParamID id) = 0;
  // From inside process too: queued (one short lock) for the next block that starts.
  virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
  // Marks the state changed.
  virtual tresult endEdit(ParamID id) = 0;
  // Marks the state changed; nothing is restarted.
  virtual tresult restartComponent(int32 flags) = 0;
  static constexpr Uid iid = make_uid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

 protected:
  ~IComponentHandler() = default;
};

class IAttributeList : public FUnknown {
 public:
  using AttrID = const char*;
  // We: [not called], all eight. Plug-ins: [any thread], one thread at a time per list (there is no lock).
  virtual tresult setInt(AttrID id, int64 value) = 0;
  virtual tresult getInt(AttrID id, int64* value) = 0;
  virtual tresult setFloat(AttrID id, double value) = 0;
  virtual tresult getFloat(AttrID id, double* value) = 0;
  virtual tresult setString(AttrID id, const char16* string) = 0;
  virtual tresult getString(AttrID id, char16* string, uint32 sizeInBytes) = 0;
  virtual tresult setBinary(AttrID id, const void* data, uint32 sizeInBytes) = 0;
  virtual tresult getBinary(AttrID id, const void** data, uint32* sizeInBytes) = 0;
  static constexpr Uid iid = make_uid(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);

 protected:
  ~IAttributeList() = default;
};

class IMessage : public FUnknown {
 public:
  // We: [not called], all three. Plug-ins: [any thread], one thread at a time per message (there is no lock).
  virtual FIDString getMessageID() = 0;
  virtual void setMessageID(FIDString id) = 0;
  virtual IAttributeList* getAttributes() = 0;  // borrowed: no reference added for the caller
  static constexpr Uid iid = make_uid(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);

 protected:
  ~IMessage() = default;
};

class IBStream : public FUnknown {
 public:
  // We: [not called], all four. Plug-ins: [serving thread], only inside the state call that passed the stream.
  virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
  virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
  virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
  virtual tresult tell(int64* pos) = 0;
  static constexpr Uid iid = make_uid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

 protected:
  ~IBStream() = default;
};

class IParamValueQueue : public FUnknown {
 public:
  // We: [serving thread], these three: the processor's output changes, read after process. Plug-ins:
  // [serving thread], inside process only.
  virtual ParamID getParameterId() = 0;
  virtual int32 getPointCount() = 0;
  virtual tresult getPoint(int32 index, int32* sampleOffset, ParamValue* value) = 0;
  // We: [not called]: the points of the input changes are added before process. Plug-ins: [serving thread],
  // inside process only.
  virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32* index) = 0;
  static constexpr Uid iid = make_uid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

 protected:
  ~IParamValueQueue() = default;
};

class IParameterChanges : public FUnknown {
 public:
  // We: [serving thread], these two: the processor's output changes, read after process. Plug-ins:
  // [serving thread], inside process only.
  virtual int32 getParameterCount() = 0;
  virtual IParamValueQueue* getParameterData(int32 index) = 0;  // borrowed
  // We: [not called]: the queues of the input changes are made before process. Plug-ins: [serving thread],
  // inside process only.
  virtual IParamValueQueue* addParameterData(const ParamID* id, int32* index) = 0;  // borrowed
  static constexpr Uid iid = make_uid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);

 protected:
  ~IParameterChanges() = default;
};

}  // namespace vst3
