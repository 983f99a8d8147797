#pragma once
// The Linux run loop that a host lends to plug-in editors: descriptors to watch and timers to fire,
// every callback on the host's user-interface (main) thread. Thread tags: see vst3.hpp.

#include "vst3/funknown.hpp"

namespace vst3::Linux {

using FileDescriptor = int;
using TimerInterval = uint64;  // milliseconds

class IEventHandler : public FUnknown {
 public:
  // [main thread] the application loop, once the descriptor polls ready; may register or unregister anything.
  virtual void onFDIsSet(FileDescriptor fd) = 0;
  static constexpr Uid iid = make_uid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);

 protected:
  ~IEventHandler() = default;
};

class ITimerHandler : public FUnknown {
 public:
  // [main thread] the application loop, when due; may register or unregister anything.
  virtual void onTimer() = 0;
  static constexpr Uid iid = make_uid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);

 protected:
  ~ITimerHandler() = default;
};

class IRunLoop : public FUnknown {
 public:
  // We: [not called], all four. Plug-ins: [any thread]; a registration off the main thread wakes its loop.
  // Watched from the next loop turn; holds a reference on the handler until unregistered.
  virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
  // Off the main thread it waits out that handler's running callback: not from a thread it waits on.
  virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
  // First fires one interval from now; holds a reference on the handler until unregistered.
  virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
  // As unregisterEventHandler: off the main thread it waits out the handler's running callback.
  virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
  static constexpr Uid iid = make_uid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);

 protected:
  ~IRunLoop() = default;
};

}  // namespace vst3::Linux
