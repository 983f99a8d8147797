#pragma once
// The effect fixture plug-in as the tests see it: bundles assembled around its library and its class
// ids as text. Header-only: unit and end-to-end tests share it.

#include <stdexcept>
#include <string>
#include <string_view>

#include "fixtures/effect/classes.hpp"
#include "proto/class_id.hpp"
#include "support/bundle.hpp"
#include "test_paths.hpp"

namespace test_support {

inline std::string effect_library() { return std::string(test_paths::fixtures) + "/effect/effect_fixture.so"; }

// Assembles dir/<name>.vst3 around the effect fixture library and returns the bundle's path.
inline std::string make_effect_bundle(const TempDir& dir, const std::string& name = "Fixture") {
  return bundle_around(dir, name + ".vst3", effect_library());
}

using tidewell_vsthost::proto::cid_text;

// The class id text of the fixture class with this name.
inline std::string cid_of_class(std::string_view name) {
  for (const auto& behaviour : fixture::effect::CLASSES) {
    if (behaviour.name == name) return cid_text(behaviour.cid);
  }
  throw std::invalid_argument("no fixture class " + std::string(name));
}

}  // namespace test_support
