// Module::load: every failure text, which module functions run (and in which order) on each path,
// and the teardown order of a loaded module.

#include <dlfcn.h>

#include <fstream>

#include <gtest/gtest.h>

#include "helper/module/module.hpp"
#include "fixtures/factory/factory_bundle.hpp"

namespace {

using tidewell_vsthost::helper::module::Module;
using Lines = std::vector<std::string>;
using namespace factory_test;

// What the loader itself says about a file it cannot load.
std::string loader_text(const std::string& path) {
  void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle != nullptr) {
    ::dlclose(handle);
    return "(it loaded)";
  }
  return ::dlerror();
}

// A 64-bit ELF header of a shared object for another processor.
void write_foreign_elf(const fs::path& path, std::uint16_t machine, bool is_64_bit) {
  std::string header(is_64_bit ? 64 : 52, '\0');
  header.replace(0, 4, "\x7F" "ELF");
  header[4] = is_64_bit ? 2 : 1;  // class
  header[5] = 1;                  // little endian
  header[6] = 1;                  // version
  header[16] = 3;                 // ET_DYN
  header[18] = static_cast<char>(machine & 0xFF);
  header[19] = static_cast<char>(machine >> 8);
  header[20] = 1;
  std::ofstream(path, std::ios::binary) << header;
}

TEST(ModuleLoad, FailsWithTheTextOfTheFirstFailingStep) {
  TempDir dir;
  fs::create_directories(dir.path() / "Empty.vst3");
  const fs::path arm = library_folder_of(dir.path() / "Arm.vst3") / "Arm.so";
  write_foreign_elf(arm, 183, true);  // EM_AARCH64
  const fs::path x86 = library_folder_of(dir.path() / "X86.vst3") / "X86.so";
  write_foreign_elf(x86, 3, false);  // EM_386
  const fs::path text = library_folder_of(dir.path() / "Text.vst3") / "Text.so";
  std::ofstream(text) << "this is not a library\n";

  const struct {
    std::string path;
    std::string error;
    Lines calls;
  } cases[] = {
      {"", " has no library for this computer", {}},
      {dir / "Empty.vst3", dir / "Empty.vst3 has no library for this computer", {}},
      {dir / "Missing.vst3/", dir / "Missing.vst3/ has no library for this computer", {}},
      {dir / "Arm.vst3", "couldn't load it: " + loader_text(arm), {}},
      {dir / "X86.vst3", "couldn't load it: " + loader_text(x86), {}},
      {dir / "Text.vst3", "couldn't load it: " + loader_text(text), {}},
      // The entry function is not called when there is no factory function to call after it.
      {make_bundle(dir, "NoFactory.vst3", "no_factory_symbol"), "it isn't a VST3 plugin", {"load", "unload"}},
      {make_bundle(dir, "No.vst3", "entry_false"), "its entry point said no", {"load", "entry", "unload"}},
      // The exit function is never called on a failed load, even when the entry said yes.
      {make_bundle(dir, "Null.vst3", "null_factory"), "it gave no factory", {"load", "entry", "GetPluginFactory", "unload"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const CallLog log;
    const auto loaded = Module::load(c.path);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), c.error);
    EXPECT_EQ(log.lines(), c.calls);
  }
}

TEST(ModuleLoad, LoaderTextIsMadeValidUtf8) {
  TempDir dir;
  const fs::path folder = library_folder_of(dir.path() / "Bad.vst3");
  const fs::path library = folder / "Bad\xFF.so";  // the loader's text quotes the path
  std::ofstream(library) << "x";
  const auto loaded = Module::load(dir / "Bad.vst3");
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().rfind("couldn't load it: ", 0), 0u) << loaded.error();
  EXPECT_NE(loaded.error().find("Bad\xEF\xBF\xBD.so"), std::string::npos) << loaded.error();
  EXPECT_EQ(loaded.error().find('\xFF'), std::string::npos);
}

TEST(ModuleLoad, EntersThenAsksForTheFactoryAndTearsDownInOrder) {
  TempDir dir;
  const struct {
    std::string variant;
    Lines load_calls;
  } cases[] = {
      {"full", {"load", "entry", "GetPluginFactory"}},
      {"no_entry", {"load", "GetPluginFactory"}},  // no entry function: the factory is asked for directly
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant);
    const CallLog log;
    std::string path = make_bundle(dir, c.variant + ".vst3", c.variant) + "/";  // a trailing separator is fine
    {
      auto loaded = Module::load(path);
      ASSERT_TRUE(loaded.has_value()) << loaded.error();
      EXPECT_NE(loaded->factory(), nullptr);
      EXPECT_EQ(log.lines(), c.load_calls);
      log.clear();
    }
    // Factory released, then the exit function, then the library closed.
    EXPECT_EQ(log.lines(), (Lines{"release 0", "exit", "unload"}));
    EXPECT_EQ(::dlopen(fixture_library(c.variant).c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr);
  }
}

TEST(ModuleLoad, AMovedModuleIsTornDownOnceByItsLastOwner) {
  TempDir dir;
  const CallLog log;
  auto first = Module::load(make_bundle(dir, "Full.vst3", "full"));
  auto second = Module::load(make_bundle(dir, "Plain.vst3", "plain"));
  ASSERT_TRUE(first.has_value() && second.has_value());
  vst3::IPluginFactory* const factory = first->factory();
  log.clear();
  {
    Module moved(std::move(*first));
    EXPECT_EQ(moved.factory(), factory);
    EXPECT_EQ(first->factory(), nullptr);
    EXPECT_EQ(log.lines(), Lines{});

    moved = std::move(*second);  // the module it held goes first
    EXPECT_EQ(log.lines(), (Lines{"release 0", "exit", "unload"}));
    EXPECT_EQ(::dlopen(fixture_library("full").c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr);
    log.clear();
  }
  EXPECT_EQ(log.lines(), (Lines{"release 0", "exit", "unload"}));
  EXPECT_EQ(::dlopen(fixture_library("plain").c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr);
  log.clear();
  first = std::unexpected(std::string("gone"));
  second = std::unexpected(std::string("gone"));
  EXPECT_EQ(log.lines(), Lines{});  // the emptied modules give back nothing
}

}  // namespace
