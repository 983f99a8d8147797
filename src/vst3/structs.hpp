/*
 * Defines the memory that host and plug-in read and write directly, so field order, field width
 * and padding are a binary contract, not a matter of style. Strings sit inline in fixed arrays,
 * while audio buffers, parameter changes and events are reached through raw pointers that own
 * nothing. The assertions at the end stop the build when a compiler or target lays a structure out
 * differently; the pointer-bearing ones hold only with 8-byte pointers.
 */
#pragma once
// Plain structures passed between host and plug-in, with their sizes and key offsets asserted.

#include <cstddef>

#include "vst3/types.hpp"

namespace vst3 {

// Declared only: ProcessData holds pointers to these, so their definitions are not needed here.
class IParameterChanges;
class IEventList;

struct PFactoryInfo {
  char8 vendor[64];
  char8 url[256];
  char8 email[128];
  int32 flags;
};

struct PClassInfo {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
};

// The first five fields repeat PClassInfo at the same offsets, so the added ones start at 116,
// where the shorter structure ends.
struct PClassInfo2 {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
  uint32 classFlags;
  char8 subCategories[128];
  char8 vendor[64];
  char8 version[64];
  char8 sdkVersion[64];
};

// Not interchangeable with PClassInfo2: the wide name takes 128 bytes instead of 64, which moves
// classFlags from 116 to 180 and everything after it.
struct PClassInfoW {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char16 name[64];
  uint32 classFlags;
  char8 subCategories[128];
  char16 vendor[64];
  char16 version[64];
  char16 sdkVersion[64];
};

struct ProcessSetup {
  int32 processMode;
  int32 symbolicSampleSize;
  // An upper bound for ProcessData::numSamples, which may be smaller in a given block.
  int32 maxSamplesPerBlock;
  // Starts at 16, not 12: its 8-byte alignment leaves four bytes of padding after the three
  // integers.
  SampleRate sampleRate;
};

struct AudioBusBuffers {
  int32 numChannels;
  // One bit per channel, the lowest for channel 0.
  uint64 silenceFlags;
  // Both members share one pointer; symbolicSampleSize decides which may be read. Set-up asks for
  // 32-bit samples, so channelBuffers32 is the one in use.
  union {
    Sample32** channelBuffers32;
    Sample64** channelBuffers64;
  };
};

struct ProcessContext {
  struct Chord {
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
  };
  struct FrameRate {
    uint32 framesPerSecond;
    uint32 flags;
  };
  // Flag bits that also tell which of the optional fields below hold valid values; a reader tests
  // them first.
  uint32 state;
  double sampleRate;
  TSamples projectTimeSamples;
  int64 systemTime;
  // The spelling is the interface's own; only the position matters to the binary layout.
  TSamples continousTimeSamples;
  double projectTimeMusic;
  double barPositionMusic;
  double cycleStartMusic;
  double cycleEndMusic;
  double tempo;
  int32 timeSigNumerator;
  int32 timeSigDenominator;
  Chord chord;
  int32 smpteOffsetSubframes;
  FrameRate frameRate;
  int32 samplesToNextClock;
};

// One block's worth of work, handed to IAudioProcessor::process. numInputs and numOutputs count
// the buses in the two arrays, not channels; each bus carries its own channel count.
struct ProcessData {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 numSamples;
  int32 numInputs;
  int32 numOutputs;
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  ProcessContext* processContext;
};

struct ViewRect {
  int32 left;
  int32 top;
  int32 right;
  int32 bottom;
};

struct BusInfo {
  MediaType mediaType;
  BusDirection direction;
  int32 channelCount;
  String128 name;
  BusType busType;
  uint32 flags;
};

struct RoutingInfo {
  MediaType mediaType;
  int32 busIndex;
  int32 channel;
};

struct ParameterInfo {
  ParamID id;
  String128 title;
  String128 shortTitle;
  String128 units;
  // Number of steps, not of values: 0 means continuous, 1 a switch with two values.
  int32 stepCount;
  // On the normalized scale from 0 to 1, not in the units shown to the user.
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32 flags;
};

static_assert(sizeof(PFactoryInfo) == 452 && alignof(PFactoryInfo) == 4);
static_assert(offsetof(PFactoryInfo, url) == 64 && offsetof(PFactoryInfo, email) == 320 &&
              offsetof(PFactoryInfo, flags) == 448);
static_assert(sizeof(PClassInfo) == 116 && alignof(PClassInfo) == 4);
static_assert(offsetof(PClassInfo, cardinality) == 16 && offsetof(PClassInfo, category) == 20 &&
              offsetof(PClassInfo, name) == 52);
static_assert(sizeof(PClassInfo2) == 440 && alignof(PClassInfo2) == 4);
static_assert(offsetof(PClassInfo2, classFlags) == 116 && offsetof(PClassInfo2, subCategories) == 120 &&
              offsetof(PClassInfo2, vendor) == 248 && offsetof(PClassInfo2, version) == 312 &&
              offsetof(PClassInfo2, sdkVersion) == 376);
// 568 + 64 two-byte characters = 696, which also pins the width of char16.
static_assert(sizeof(PClassInfoW) == 696);
static_assert(offsetof(PClassInfoW, name) == 52 && offsetof(PClassInfoW, classFlags) == 180 &&
              offsetof(PClassInfoW, subCategories) == 184 && offsetof(PClassInfoW, vendor) == 312 &&
              offsetof(PClassInfoW, version) == 440 && offsetof(PClassInfoW, sdkVersion) == 568);
static_assert(sizeof(ProcessSetup) == 24 && alignof(ProcessSetup) == 8);
static_assert(offsetof(ProcessSetup, maxSamplesPerBlock) == 8 && offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffers) == 24 && alignof(AudioBusBuffers) == 8);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8 && offsetof(AudioBusBuffers, channelBuffers32) == 16);
static_assert(sizeof(ProcessContext) == 112);
static_assert(offsetof(ProcessContext, sampleRate) == 8 && offsetof(ProcessContext, tempo) == 72 &&
              offsetof(ProcessContext, chord) == 88 && offsetof(ProcessContext, frameRate) == 96 &&
              offsetof(ProcessContext, samplesToNextClock) == 104);
// Five integers end at 20, four bytes of padding follow, and seven 8-byte pointers run from 24 to
// 80.
static_assert(sizeof(ProcessData) == 80 && alignof(ProcessData) == 8);
static_assert(offsetof(ProcessData, numOutputs) == 16 && offsetof(ProcessData, inputs) == 24 &&
              offsetof(ProcessData, outputs) == 32 && offsetof(ProcessData, inputParameterChanges) == 40 &&
              offsetof(ProcessData, outputParameterChanges) == 48 && offsetof(ProcessData, inputEvents) == 56 &&
              offsetof(ProcessData, outputEvents) == 64 && offsetof(ProcessData, processContext) == 72);
static_assert(sizeof(ViewRect) == 16 && alignof(ViewRect) == 4);
static_assert(offsetof(ViewRect, top) == 4 && offsetof(ViewRect, right) == 8 && offsetof(ViewRect, bottom) == 12);
static_assert(sizeof(BusInfo) == 276 && offsetof(BusInfo, name) == 12 && offsetof(BusInfo, busType) == 268);
static_assert(sizeof(RoutingInfo) == 12);
// Three 256-byte strings after the 4-byte id end at 772; stepCount then brings the double to 776,
// already a multiple of 8, so no padding appears.
static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, shortTitle) == 260 &&
              offsetof(ParameterInfo, units) == 516 && offsetof(ParameterInfo, stepCount) == 772 &&
              offsetof(ParameterInfo, defaultNormalizedValue) == 776 && offsetof(ParameterInfo, flags) == 788);

}  // namespace vst3
