#pragma once
// Test helpers of the instance tests: the effect fixture loaded in this process, its call log read
// with pointers made comparable, and instances made from its classes.

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/support/fixture_bundle.hpp"
#include "helper/instance/instance.hpp"
#include "helper/module/module.hpp"

namespace instance_test {

using tidewell_vsthost::helper::instance::Instance;
using tidewell_vsthost::helper::module::Module;
using Lines = std::vector<std::string>;
using test_support::cid_of_class;

// Fixture: a bundle of the effect fixture and its call log, pointed at by the environment for the
// life of the test. Owns both.
class Fixture {
 public:
  Fixture() : bundle_(test_support::make_effect_bundle(dir_)) {}
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  // A loaded module with the log cleared after loading, so the log starts with creation.
  Module load() const {
    auto module = Module::load(bundle_);
    if (!module) throw std::runtime_error("fixture did not load: " + module.error());
    log_.clear();
    return std::move(*module);
  }

  // Creates an instance of the named class; the log starts with its creation.
  std::expected<std::unique_ptr<Instance>, std::string> create(const std::string& class_id_text,
                                                               std::uint32_t rate = 44100,
                                                               std::size_t max_block = 256) const {
    return Instance::create(load(), class_id_text, "Effect", rate, max_block);
  }
  std::unique_ptr<Instance> created(std::string_view class_name, std::size_t max_block = 256) const {
    auto made = create(cid_of_class(class_name), 44100, max_block);
    if (!made) throw std::runtime_error("not created: " + made.error());
    log_.clear();
    return std::move(*made);
  }

  // The log, each pointer written as "<p>".
  Lines log() const {
    static const std::regex pointer("0x[0-9a-f]+");
    Lines lines = log_.lines();
    for (auto& line : lines) line = std::regex_replace(line, pointer, "<p>");
    return lines;
  }
  Lines raw_log() const { return log_.lines(); }
  void clear_log() const { log_.clear(); }

 private:
  test_support::TempDir dir_;
  std::string bundle_;
  test_support::CallLog log_;
};

// The log lines of set-up after a successful creation (max block 256, rate 44100).
inline Lines set_up_lines() {
  return {"component getBusCount 0 0",
          "component getBusCount 0 1",
          "component setBusArrangements 1:3 1:3",
          "component activateBus 0 0 0 1",
          "component activateBus 0 1 0 1",
          "component setupProcessing mode=0 size=0 max=256 rate=44100",
          "component setActive 1",
          "component setProcessing 1",
          "component getLatencySamples"};
}

inline Lines concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace instance_test
