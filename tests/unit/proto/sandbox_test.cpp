// The sandbox's list variables as both sides read them: entries in order, empty ones left out.

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "proto/sandbox.hpp"

namespace {

namespace proto = tidewell_vsthost::proto;
using Entries = std::vector<std::string_view>;

TEST(PathList, EntriesInOrderWithoutEmptyOnes) {
  struct Case {
    std::string_view list;
    Entries expected;
  };
  const Case cases[] = {
      {"", {}},
      {":", {}},
      {"::", {}},
      {"/a", {"/a"}},
      {"/a:/b", {"/a", "/b"}},
      {":/a::/b:", {"/a", "/b"}},
      {"relative:/with space/x", {"relative", "/with space/x"}},
      {"/a:/a", {"/a", "/a"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(proto::path_list(c.list), c.expected) << "list \"" << c.list << "\"";
  }
}

TEST(PathList, EntriesPointIntoTheList) {
  const std::string_view list = "/one:/two";
  const Entries entries = proto::path_list(list);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].data(), list.data());
  EXPECT_EQ(entries[1].data(), list.data() + 5);
}

TEST(SandboxVariables, EveryNameBeginsWithTheModeVariable) {
  // A confined helper gets every variable beginning with SANDBOX's name from its parent.
  const std::string_view prefix = proto::SANDBOX;
  for (const std::string_view name : {std::string_view(proto::SANDBOX_READ), std::string_view(proto::SANDBOX_WRITE),
                                      std::string_view(proto::SANDBOX_ABI), std::string_view(proto::SANDBOX_NAMESPACES),
                                      std::string_view(proto::SANDBOX_ENV)}) {
    EXPECT_TRUE(name.starts_with(prefix)) << name;
  }
}

}  // namespace
