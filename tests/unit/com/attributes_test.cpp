// Attributes through its IAttributeList pointer: each table is a sequence of calls on one list with
// the result and the output each call must give. Outputs start out holding a marker, so "untouched"
// means the marker is still there.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "unit/com/as_plugin.hpp"
#include "helper/com/attributes.hpp"
#include "vst3/vst3.hpp"

namespace {

using namespace tidewell_vsthost::helper;
using com_test::make_as;

using Id = std::optional<std::string>;  // nullopt: a null id pointer
using Bytes = std::vector<std::uint8_t>;
constexpr std::nullopt_t NULL_ID = std::nullopt;
constexpr vst3::tresult OK = vst3::kResultOk;
constexpr vst3::tresult FALSE = vst3::kResultFalse;
constexpr vst3::tresult INVALID = vst3::kInvalidArgument;
// No row stores either marker value, so an output that equals its marker was not written. Both
// compare exactly, the double being a sum of powers of two.
constexpr vst3::int64 INT_MARKER = 0x5A5A5A5A;
constexpr double FLOAT_MARKER = -1234.5;
constexpr char16_t UNIT_MARKER = 0xBEEF;

// The pointer leads into the id's own text, so it is good only while that id lives. The steps keep
// their copy of the id for this reason.
const char* ptr(const Id& id) { return id ? id->c_str() : nullptr; }

// `what` labels a failure in the trace. `run` holds copies of its arguments, because it is called
// long after the function that built the step has returned.
struct Step {
  std::string what;
  std::function<void(vst3::IAttributeList*)> run;
};

Step set_int(Id id, vst3::int64 value, vst3::tresult result) {
  return {"setInt " + id.value_or("<null>"),
          [=](vst3::IAttributeList* list) { EXPECT_EQ(list->setInt(ptr(id), value), result); }};
}

// `value` nullopt: the output must stay untouched. `null_out`: pass a null output pointer.
Step get_int(Id id, vst3::tresult result, std::optional<vst3::int64> value, bool null_out = false) {
  return {"getInt " + id.value_or("<null>"), [=](vst3::IAttributeList* list) {
            // With null_out the list never learns the address of `out`, so the marker is bound to
            // survive and such a row has to leave `value` empty.
            vst3::int64 out = INT_MARKER;
            EXPECT_EQ(list->getInt(ptr(id), null_out ? nullptr : &out), result);
            EXPECT_EQ(out, value.value_or(INT_MARKER));
          }};
}

Step set_float(Id id, double value, vst3::tresult result) {
  return {"setFloat " + id.value_or("<null>"),
          [=](vst3::IAttributeList* list) { EXPECT_EQ(list->setFloat(ptr(id), value), result); }};
}

Step get_float(Id id, vst3::tresult result, std::optional<double> value, bool null_out = false) {
  return {"getFloat " + id.value_or("<null>"), [=](vst3::IAttributeList* list) {
            double out = FLOAT_MARKER;
            // As with getInt, the result and the output are checked apart, so a getter that fails
            // but still writes is caught.
            EXPECT_EQ(list->getFloat(ptr(id), null_out ? nullptr : &out), result);
            EXPECT_EQ(out, value.value_or(FLOAT_MARKER));
          }};
}

// `text` nullopt: a null text pointer.
Step set_string(Id id, std::optional<std::u16string> text, vst3::tresult result) {
  return {"setString " + id.value_or("<null>"), [=](vst3::IAttributeList* list) {
            // The list gets no length, only a pointer to zero-ended text, so units after an
            // embedded zero are beyond its reach.
            EXPECT_EQ(list->setString(ptr(id), text ? text->c_str() : nullptr), result);
          }};
}

// Into a marker-filled buffer of `bytes` bytes (a null buffer when `null_buffer`); `got` is the text
// that must precede the one zero unit, nullopt when nothing may be written.
Step get_string(Id id, vst3::uint32 bytes, vst3::tresult result, std::optional<std::u16string> got,
                bool null_buffer = false) {
  return {"getString " + id.value_or("<null>") + " into " + std::to_string(bytes) + " bytes",
          [=](vst3::IAttributeList* list) {
            // Four units more than the list is told about, so a write past the end lands on
            // markers instead of outside the buffer. For 13 bytes that is 6 + 4 = 10 units.
            std::u16string buffer(bytes / 2 + 4, UNIT_MARKER);
            EXPECT_EQ(list->getString(ptr(id), null_buffer ? nullptr : buffer.data(), bytes), result);
            std::size_t written = 0;
            if (got) {
              // Guards the table, not the list: the expected text and its zero must fit. Five
              // letters in 12 bytes just do, 5 + 1 = 6 units.
              ASSERT_LE(got->size() + 1, bytes / 2) << "bad table row";
              EXPECT_EQ(buffer.substr(0, got->size()), *got);
              EXPECT_EQ(buffer[got->size()], 0);
              written = got->size() + 1;
            }
            // Covers the rest of the told size as well as the four spare units. It asserts so that
            // a large overrun reports one unit instead of thousands.
            for (std::size_t i = written; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], UNIT_MARKER) << "unit " << i;
          }};
}

// `data` nullopt: a null data pointer with the given count.
Step set_binary(Id id, std::optional<Bytes> data, vst3::uint32 count, vst3::tresult result) {
  return {"setBinary " + id.value_or("<null>"), [=](vst3::IAttributeList* list) {
            // The count is passed apart from the data, so a row can pair a null pointer with a
            // count of 10, or two bytes with a count of 0.
            EXPECT_EQ(list->setBinary(ptr(id), data ? data->data() : nullptr, count), result);
          }};
}

// Which of getBinary's two output pointers is passed as null.
enum class NullOut { none, data, size };

Step get_binary(Id id, vst3::tresult result, std::optional<Bytes> bytes, NullOut null_out = NullOut::none) {
  return {"getBinary " + id.value_or("<null>"), [=](vst3::IAttributeList* list) {
            int marker = 0;
            // Starts at a local's address, which the list has no way to return, so an unwritten
            // pointer can be told from a stored one.
            const void* data = &marker;
            vst3::uint32 size = 0xDEAD;
            EXPECT_EQ(list->getBinary(ptr(id), null_out == NullOut::data ? nullptr : &data,
                                      null_out == NullOut::size ? nullptr : &size),
                      result);
            // When one output is null, the other must stay untouched too, so getBinary has to
            // check both before it writes either.
            if (!bytes) {
              EXPECT_EQ(data, static_cast<const void*>(&marker));
              EXPECT_EQ(size, 0xDEADu);
              return;
            }
            ASSERT_EQ(size, bytes->size());
            // For an empty value only the size is checked; the pointer may be anything, null
            // included.
            if (!bytes->empty()) {
              const auto* p = static_cast<const std::uint8_t*>(data);
              EXPECT_EQ(Bytes(p, p + size), *bytes);
            }
          }};
}

void run(const std::vector<Step>& steps) {
  // One list serves all the steps of a call, so a row depends on the rows before it and can't be
  // moved freely. An assertion that fails inside a step leaves only that step; the next ones still
  // run.
  auto list = make_as<vst3::IAttributeList, com::Attributes>();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.run(list.get());
  }
}

TEST(Attributes, StoresOneValueOfAnyVariantPerExactId) {
  // The id "a" goes from integer to text to bytes to float, and after each change the getter of
  // the former variant answers kResultFalse. Ids differ by case, setting "b" leaves "a" alone, and
  // the empty string is an id like others.
  run({
      get_int("a", FALSE, {}),
      set_int("a", 5, OK),
      get_float("a", FALSE, {}),
      get_string("a", 64, FALSE, {}),
      get_binary("a", FALSE, {}),
      get_int("a", OK, 5),
      get_int("A", FALSE, {}),
      set_int("a", -9, OK),
      get_int("a", OK, -9),
      set_string("a", u"text", OK),
      get_int("a", FALSE, {}),
      get_string("a", 64, OK, u"text"),
      set_binary("a", Bytes{1, 2, 3}, 3, OK),
      get_string("a", 64, FALSE, {}),
      get_binary("a", OK, Bytes{1, 2, 3}),
      set_float("a", 0.25, OK),
      get_binary("a", FALSE, {}),
      get_float("a", OK, 0.25),
      set_float("b", 1.5, OK),
      get_float("a", OK, 0.25),
      get_float("b", OK, 1.5),
      set_int("", 1, OK),
      get_int("", OK, 1),
  });
}

TEST(Attributes, NullIdsAreRefusedBySettersAndNotFoundByGetters) {
  // getBinary is the odd one out: a null id gives kInvalidArgument there and kResultFalse from the
  // other getters. The rows with "" check that null was not taken for the empty id.
  run({
      set_int(NULL_ID, 1, INVALID),
      set_float(NULL_ID, 1.0, INVALID),
      set_string(NULL_ID, u"x", INVALID),
      set_binary(NULL_ID, Bytes{1}, 1, INVALID),
      get_int(NULL_ID, FALSE, {}),
      get_float(NULL_ID, FALSE, {}),
      get_string(NULL_ID, 64, FALSE, {}),
      get_binary(NULL_ID, INVALID, {}),
      // Nothing was stored under any key.
      get_int("", FALSE, {}),
      get_float("", FALSE, {}),
      get_string("", 64, FALSE, {}),
      get_binary("", FALSE, {}),
      // A null text is refused too, and stores nothing.
      set_string("s", std::nullopt, INVALID),
      get_string("s", 64, FALSE, {}),
  });
}

TEST(Attributes, NullOutputsAreRefusedWithoutWriting) {
  // The id and variant are looked up before the output pointer is checked. So a null output gives
  // kInvalidArgument only when the value is there; "f" read as an integer gives kResultFalse.
  run({
      set_int("i", 3, OK),
      get_int("i", INVALID, {}, true),
      set_float("f", 3.5, OK),
      get_float("f", INVALID, {}, true),
      set_binary("b", Bytes{4, 5}, 2, OK),
      get_binary("b", INVALID, {}, NullOut::data),
      get_binary("b", INVALID, {}, NullOut::size),
      // An id that is absent (or of another variant) is reported as such first.
      get_int("f", FALSE, {}, true),
      get_float("nothing", FALSE, {}, true),
  });
}

TEST(Attributes, GetStringCutsToTheBufferAndAlwaysEndsWithAZeroUnit) {
  // The size counts bytes, two to a unit, and one unit goes to the zero. So 12 bytes hold five
  // letters, 13 round down to the same, 20 hold nine and 22 all ten. Two bytes have room for the
  // zero alone, and fewer are refused.
  run({
      set_string("s", u"abcdefghij", OK),
      get_string("s", 12, OK, u"abcde"),
      get_string("s", 13, OK, u"abcde"),
      get_string("s", 20, OK, u"abcdefghi"),
      get_string("s", 22, OK, u"abcdefghij"),
      get_string("s", 40, OK, u"abcdefghij"),
      get_string("s", 3, OK, u""),
      get_string("s", 2, OK, u""),
      get_string("s", 1, INVALID, {}),
      get_string("s", 0, INVALID, {}),
      get_string("s", 12, INVALID, {}, true),
      set_string("e", u"", OK),
      get_string("e", 2, OK, u""),
      // Only the units before the first zero are kept.
      set_string("z", std::u16string(u"ab\0cd", 5), OK),
      get_string("z", 40, OK, u"ab"),
  });
}

TEST(Attributes, SetStringKeepsAtMost65536Units) {
  std::u16string long_text(70000, u'x');
  // The letters run through the alphabet instead of repeating one, so text kept from the wrong
  // place would show.
  for (std::size_t i = 0; i < long_text.size(); ++i) long_text[i] = static_cast<char16_t>(u'A' + i % 26);
  const std::u16string kept = long_text.substr(0, 65536);
  // 2 * 70001 = 140002 bytes, room for the whole text. Any cut seen below was therefore made by
  // setString and not by the buffer.
  const auto big = static_cast<vst3::uint32>(2 * (long_text.size() + 1));
  run({
      set_string("long", long_text, OK),
      get_string("long", big, OK, kept),
      set_string("exact", kept, OK),
      get_string("exact", big, OK, kept),
      set_string("one over", long_text.substr(0, 65537), OK),
      get_string("one over", big, OK, kept),
  });
}

TEST(Attributes, SetBinaryWithoutBytesStoresAnEmptyValue) {
  // A null pointer counts as no bytes even with a count of 10. The value is empty but present, so
  // getBinary answers kResultOk, and on "d" it replaces the three bytes held before.
  run({
      set_binary("n", std::nullopt, 10, OK),
      get_binary("n", OK, Bytes{}),
      set_binary("z", Bytes{1, 2}, 0, OK),
      get_binary("z", OK, Bytes{}),
      set_binary("d", Bytes{9, 8, 7}, 3, OK),
      get_binary("d", OK, Bytes{9, 8, 7}),
      set_binary("d", std::nullopt, 3, OK),
      get_binary("d", OK, Bytes{}),
  });
}

TEST(Attributes, GetBinaryGivesTheStoredCopyItself) {
  // Uses the list directly instead of steps, because the pointers from several calls have to be
  // compared.
  auto list = make_as<vst3::IAttributeList, com::Attributes>();
  Bytes source = {10, 20, 30, 40};
  ASSERT_EQ(list->setBinary("b", source.data(), 4), OK);
  // Changed after the call, so the list can still give 10 only if it took its own copy.
  source[0] = 99;

  const void* first = nullptr;
  const void* second = nullptr;
  vst3::uint32 size = 0;
  ASSERT_EQ(list->getBinary("b", &first, &size), OK);
  ASSERT_EQ(list->getBinary("b", &second, &size), OK);
  EXPECT_EQ(first, second) << "no copy is made for the caller";
  EXPECT_NE(first, static_cast<const void*>(source.data())) << "the caller's bytes are copied on setBinary";
  const auto* stored = static_cast<const std::uint8_t*>(first);
  EXPECT_EQ(Bytes(stored, stored + size), (Bytes{10, 20, 30, 40}));

  // Setting an id from the bytes it holds replaces them with an intact copy.
  ASSERT_EQ(list->setBinary("b", static_cast<const std::uint8_t*>(first) + 1, 3), OK);
  // The earlier pointer may dangle once the value is replaced, so it is fetched anew. Three bytes
  // from offset 1 of {10, 20, 30, 40} make {20, 30, 40}; the list has to copy them before it lets
  // the old ones go.
  ASSERT_EQ(list->getBinary("b", &first, &size), OK);
  stored = static_cast<const std::uint8_t*>(first);
  EXPECT_EQ(Bytes(stored, stored + size), (Bytes{20, 30, 40}));
}

}  // namespace
