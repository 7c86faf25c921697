/*
 * Exercises reading JSON text into plain structs and writing them back, driven by a Fields
 * template that hands each key and its member to a functor. Inner, Middle and Outer nest so that
 * errors can be checked by path, such as $.a.b[1].c. Most tests run FromJson on a literal, then
 * compare the target and the lists in the result. The rule they pin down is that a bad value
 * inside the document costs only that value, while a body that cannot be parsed or is not an
 * object fails as a whole.
 */
#include "kestro/platform/json/json_record.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestro::test {

namespace {

using platform::json::FromJson;
using platform::json::ToJson;

// The initial values of c, s and f are deliberately not zero or empty, so a kept initial value can
// be told from a cleared one.
struct Inner {
    int c = 7;
    std::string s = "initial";
    std::optional<std::string> note;
    bool flag = false;
    float f = 0.5f;
    std::int64_t big = 0;
    std::vector<int> nums;
    std::map<std::string, std::string> labels;
    // The functor is named f_ because a parameter named f would hide the member f.
    template <class F>
    void Fields(F& f_) {
        f_("c", c);
        f_("s", s);
        f_("note", note);
        f_("flag", flag);
        f_("f", f);
        f_("big", big);
        f_("nums", nums);
        f_("labels", labels);
    }
};

// Holds the same record as list item, optional and plain member, so each way of reaching an Inner
// has its own path: $.a.b[0], $.a.maybe and $.a.one.
struct Middle {
    std::vector<Inner> b;
    std::optional<Inner> maybe;
    Inner one;
    template <class F>
    void Fields(F& f) {
        f("b", b);
        f("maybe", maybe);
        f("one", one);
    }
};

struct Outer {
    Middle a;
    std::string title = "untitled";
    template <class F>
    void Fields(F& f) {
        f("a", a);
        f("title", title);
    }
};

TEST(JsonRecord, AbsentAndNullKeysKeepInitialValues) {
    Outer out;
    // Stale text in the target shows that a successful read first goes back to initial values: the
    // document has no title, yet the result is "untitled".
    out.title = "left over from an earlier document";
    // A null for s counts as an absent key, and the empty object in b still adds one item, made of
    // Inner's initial values.
    ASSERT_TRUE(FromJson(R"({"a": {"one": {"s": null}, "b": [{}]}})", out));
    EXPECT_EQ(out.title, "untitled");
    EXPECT_EQ(out.a.one.s, "initial");
    EXPECT_EQ(out.a.one.c, 7);
    EXPECT_FALSE(out.a.maybe.has_value());
    ASSERT_EQ(out.a.b.size(), 1u);
    EXPECT_EQ(out.a.b[0].f, 0.5f);
    EXPECT_TRUE(out.a.b[0].nums.empty());
}

TEST(JsonRecord, UnknownKeysAreIgnoredAndListedByPath) {
    Outer out;
    // Keys match by exact case, so "c" is read as 2 while "C" beside it is unknown and must not
    // overwrite it.
    const std::string text =
        R"({"extra": 1, "titel": "x", "a": {"b": [{"c": 2, "C": 3}], "one": {"colour": "red", "lables": {}, "nmus": []}}})";
    const auto result = FromJson(text, out, {.suggestKeys = 100});
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(out.a.b.at(0).c, 2);
    EXPECT_EQ(out.title, "untitled");
    // Paths come sorted, not in document order: "extra" stands first in the text but is listed
    // after everything under $.a.
    EXPECT_EQ(result.unknownKeys, (std::vector<std::string>{"$.a.b[0].C", "$.a.one.colour", "$.a.one.lables",
                                                            "$.a.one.nmus", "$.extra", "$.titel"}));
    // Runs parallel to unknownKeys: slot 2 holds "labels" for $.a.one.lables, and slot 1 stays
    // blank because no field resembles "colour". Code reading one list by the other's index needs
    // the sizes to match.
    EXPECT_EQ(result.closestKeys, (std::vector<std::string>{"c", "", "labels", "nums", "", "title"}));

    // Suggestions are asked for, and only for as many keys as asked.
    EXPECT_EQ(FromJson(text, out).closestKeys, std::vector<std::string>(6));
    // The allowance is spent in list order, so a limit of 1 goes to $.a.b[0].C and the other five
    // slots remain as placeholders.
    EXPECT_EQ(FromJson(text, out, {.suggestKeys = 1}).closestKeys, (std::vector<std::string>{"c", "", "", "", "", ""}));
}

TEST(JsonRecord, OptionalTextTellsNoValueFromEmptyText) {
    Inner absent, empty;
    ASSERT_TRUE(FromJson(R"({})", absent));
    ASSERT_TRUE(FromJson(R"({"note": ""})", empty));
    EXPECT_EQ(absent.note, std::nullopt);
    EXPECT_EQ(empty.note, std::optional<std::string>(""));

    Middle withRecord;
    // An optional record starts from its own initial values once its key appears, so giving only c
    // leaves s at "initial" rather than blank.
    ASSERT_TRUE(FromJson(R"({"maybe": {"c": 1}})", withRecord));
    ASSERT_TRUE(withRecord.maybe.has_value());
    EXPECT_EQ(withRecord.maybe->c, 1);
    EXPECT_EQ(withRecord.maybe->s, "initial");
}

TEST(JsonRecord, AWrongTypeKeepsItsFieldsInitialValueAndTheRestOfTheDocumentIsUsed) {
    // Each document has exactly one value of the wrong kind, with good values around it in most
    // cases. The read must succeed, report that single path and keep everything else. Note that
    // 3.5 is reported as a number, not an integer.
    const struct {
        const char* json;
        const char* typeError;
    } cases[] = {
        {R"({"a": {"b": [{}, {"c": "3", "s": "read"}]}, "title": "read"})",
         "$.a.b[1].c: expected an integer, got a string"},
        {R"({"a": {"b": [{}, {"c": 3.5, "s": "read"}]}, "title": "read"})",
         "$.a.b[1].c: expected an integer, got a number"},
        {R"({"a": {"one": {"flag": 1}}, "title": "read"})", "$.a.one.flag: expected true or false, got an integer"},
        {R"({"a": {"one": {"s": 5}}, "title": "read"})", "$.a.one.s: expected a string, got an integer"},
        {R"({"a": {"one": {"f": "0.5"}}, "title": "read"})", "$.a.one.f: expected a number, got a string"},
        {R"({"a": {"b": {}}, "title": "read"})", "$.a.b: expected an array, got an object"},
        {R"({"a": [], "title": "read"})", "$.a: expected an object, got an array"},
        {R"({"a": {"maybe": "x"}, "title": "read"})", "$.a.maybe: expected an object, got a string"},
        {R"({"title": 4, "a": {"one": {"s": "read"}}})", "$.title: expected a string, got an integer"},
    };
    for (const auto& c : cases) {
        Outer out;
        const auto result = FromJson(c.json, out);
        ASSERT_TRUE(result) << c.json;
        EXPECT_EQ(result.typeErrors, std::vector<std::string>{c.typeError});
        const Outer initial;
        // ToJson puts no space after the colon, so this pattern would catch "3" converted to 3 or
        // 3.5 cut down to 3.
        EXPECT_EQ(ToJson(out).find("\"c\":3"), std::string::npos) << "no wrong value leaks in: " << c.json;
        EXPECT_FALSE(out.a.maybe.has_value()) << c.json;
        EXPECT_EQ(out.a.one.flag, initial.a.one.flag) << c.json;
        EXPECT_EQ(out.a.one.f, initial.a.one.f) << c.json;
        // The expected title is derived from the case's own text, so a new case must keep the
        // exact spacing of "title": "read" to be recognised. The last case has title 4 and
        // therefore expects "untitled".
        const bool readsTitle = std::string(c.json).find("\"title\": \"read\"") != std::string::npos;
        EXPECT_EQ(out.title, readsTitle ? "read" : "untitled") << c.json;
        // Only the first two cases produce two items; in the others b is empty and must not be
        // indexed.
        if (out.a.b.size() == 2) {
            EXPECT_EQ(out.a.b[1].s, "read") << "the record's other fields are read: " << c.json;
        }
    }

    // A list item or map entry of the wrong kind is left out; its neighbours stay.
    Inner lists;
    // true is dropped instead of becoming 1, so nums ends as {1, 3}. The reported index is the
    // position in the document: $.nums[1] is the boolean, although index 1 of the result holds 3.
    const auto result = FromJson(R"({"nums": [1, true, 3], "labels": {"k": 2, "de": "Tor"}, "c": 9})", lists);
    ASSERT_TRUE(result);
    EXPECT_EQ(lists.nums, (std::vector<int>{1, 3}));
    EXPECT_EQ(lists.labels, (std::map<std::string, std::string>{{"de", "Tor"}}));
    EXPECT_EQ(lists.c, 9);
    EXPECT_EQ(result.typeErrors, (std::vector<std::string>{"$.nums[1]: expected an integer, got a boolean",
                                                           "$.labels.k: expected a string, got an integer"}));
}

TEST(JsonRecord, OnlyABodyThatIsNotAnObjectFailsAndLeavesTheTargetUntouched) {
    // Positions are counted from 1. The first cut-off body is 14 characters long, so its missing
    // rest is reported at column 15; in the next one, column 13 is the last character of the
    // unexpected "x". 1e400 is beyond a double, so the parser itself gives up, whereas 1e300
    // parses and is judged per field in the next test.
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"([{"title": "x"}])", "$: expected an object, got an array"},
        {R"("text")", "$: expected an object, got a string"},
        {"{\"title\": \"x\",",
         "$: not valid JSON at line 1, column 15: syntax error while parsing object key - "
         "unexpected end of input; expected string literal"},
        {"{\n  \"a\": {},\n  \"title\" \"x\"\n}",
         "$: not valid JSON at line 3, column 13: syntax error while "
         "parsing object separator - unexpected string literal; expected ':'"},
        {"",
         "$: not valid JSON at line 1, column 1: syntax error while parsing value - unexpected end of input; "
         "expected '[', '{', or a literal"},
        {R"({"f": 1e400})", "$: not valid JSON: number overflow parsing '1e400'"},
    };
    for (const auto& c : cases) {
        Outer out;
        // Differs from the initial "untitled", so it reveals both a partial read and a reset done
        // before the failure was noticed.
        out.title = "kept";
        const auto result = FromJson(c.json, out);
        EXPECT_FALSE(result) << c.json;
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(out.title, "kept") << c.json;
    }
}

TEST(JsonRecord, IntegersMustBeWholeAndFitTheirField) {
    Inner whole;
    // A decimal point or exponent is fine while the value is whole: 3.0 gives 3 and 1e3 gives
    // 1000. 9007199254740993 is 2^53 + 1, which a double cannot hold, so it would come back
    // changed if integers passed through one.
    ASSERT_TRUE(FromJson(R"({"c": 3.0, "big": 9007199254740993, "nums": [-2147483648, 2147483647, 1e3]})", whole));
    EXPECT_EQ(whole.c, 3);
    EXPECT_EQ(whole.big, 9007199254740993);
    EXPECT_EQ(whole.nums, (std::vector<int>{std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 1000}));

    // These would slip through a plain cast: 4294967296 is 2^32 and wraps to 0 in a 32-bit int,
    // and 18446744073709551615 is 2^64 - 1 and wraps to -1 in a signed 64-bit one.
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"c": 4294967296})", "$.c: expected an integer from -2147483648 to 2147483647, got 4294967296"},
        {R"({"c": -2147483649})", "$.c: expected an integer from -2147483648 to 2147483647, got -2147483649"},
        {R"({"c": 1e300})", "$.c: expected an integer from -2147483648 to 2147483647, got 1e+300"},
        {R"({"big": 18446744073709551615})",
         "$.big: expected an integer from -9223372036854775808 to 9223372036854775807, got 18446744073709551615"},
        {R"({"f": 1e300})", "$.f: expected a number within the field's range, got 1e+300"},
    };
    for (const auto& c : cases) {
        Inner out;
        const auto result = FromJson(c.json, out);
        // A value out of range counts as a type error, not as a failed read, so the result is
        // still true.
        EXPECT_TRUE(result) << c.json;
        EXPECT_EQ(result.typeErrors, std::vector<std::string>{c.error});
        EXPECT_EQ(ToJson(out), ToJson(Inner{})) << "the field keeps its initial value: " << c.json;
    }
}

TEST(JsonRecord, ToJsonRoundTripsAndLeavesOutEmptyOptionals) {
    Outer original;
    original.title = "Game day";
    original.a.one.c = -12;
    // A note that is set but empty has to be written out, unlike the unset maybe, or the copy
    // would come back without a value.
    original.a.one.note = "";
    original.a.one.flag = true;
    // 0.1 has no exact binary form, so the text must carry enough digits to give back the very
    // same float.
    original.a.one.f = 0.1f;
    original.a.one.big = 1234567890123;
    original.a.one.nums = {1, 2, 3};
    original.a.one.labels = {{"de", "Tor"}, {"en", "Goal"}};
    original.a.b.resize(2);
    original.a.b[1].s = "second";

    const std::string text = ToJson(original);
    EXPECT_EQ(text.find("maybe"), std::string::npos) << text;
    Outer copy;
    const auto result = FromJson(text, copy);
    ASSERT_TRUE(result) << result.error;
    EXPECT_TRUE(result.unknownKeys.empty());
    // The structs have no operator==, so equal text stands in for comparing them. That cannot show
    // a field ToJson itself loses, which is why single fields are compared below.
    EXPECT_EQ(ToJson(copy), text);
    EXPECT_EQ(copy.a.one.note, std::optional<std::string>(""));
    EXPECT_EQ(copy.a.one.f, 0.1f);
    EXPECT_EQ(copy.a.b[1].s, "second");
    EXPECT_FALSE(copy.a.maybe.has_value());
}

TEST(JsonRecord, ToJsonWritesTextThatIsNotUtf8InsteadOfThrowing) {
    Outer record;
    // The byte e9 opens a multi-byte sequence in UTF-8 that never continues here; the output
    // carries U+FFFD, bytes ef bf bd, in its place.
    record.title = "caf\xe9";
    const std::string text = ToJson(record);
    EXPECT_NE(text.find("\"title\":\"caf\xef\xbf\xbd\""), std::string::npos) << text;
}

}  // namespace

}  // namespace kestro::test
