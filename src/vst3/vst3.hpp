#pragma once
// Everything of the VST 3 binary interface that the helper and the test plug-ins use.
//
// Every slot carries a thread tag: the thread on which tidewell-vst calls it and, on the host-side
// interfaces it implements (FUnknown, host.hpp, IPlugFrame, IRunLoop), the threads a plug-in may call in on:
//   [main thread]     the process's main thread: scan, run start-up, instance creation and teardown, the
//                     application loop (posted work, run-loop callbacks), the editor's window and view calls.
//                     It never waits for the serving thread, which may be inside process.
//   [serving thread]  "tidewell-vst-serve": blocks through process, state get and set, the parameter changes
//                     handed to process and those it reports. One request at a time, so its plug-in calls
//                     never overlap each other; they may overlap main-thread calls. It never waits on the main
//                     thread inside a plug-in call.
//   [any thread]      reference counting, what plug-ins may call from threads of their own, and what we
//                     call back inside such a call, on its thread.
//   [not called]      declared only to keep the slot order; tidewell-vst never calls it.
// On host-side slots "We:" says where tidewell-vst calls a slot and "Plug-ins:" where a plug-in may.
// A tag covers the one slot below it, or the N slots below it when it says "these N" or "all N"; notes
// between the slots of such a group carry no tag. The tests read these tags: every call a fixture
// plug-in receives from tidewell-vst must come on a thread its slot's tag allows.
// Teardown runs after a failed run start-up and at the end of a scan; a served run ends the process from
// the serving thread without tearing the instance down.

#include "vst3/component.hpp"
#include "vst3/factory.hpp"
#include "vst3/funknown.hpp"
#include "vst3/host.hpp"
#include "vst3/ref.hpp"
#include "vst3/run_loop.hpp"
#include "vst3/structs.hpp"
#include "vst3/types.hpp"
#include "vst3/view.hpp"
