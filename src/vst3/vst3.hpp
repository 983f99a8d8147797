#pragma once
// Everything of the VST 3 binary interface that the helper and the test plug-ins use.

#include "vst3/component.hpp"
#include "vst3/factory.hpp"
#include "vst3/funknown.hpp"
#include "vst3/host.hpp"
#include "vst3/ref.hpp"
#include "vst3/run_loop.hpp"
#include "vst3/structs.hpp"
#include "vst3/types.hpp"
#include "vst3/view.hpp"
