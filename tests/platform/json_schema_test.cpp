/*
 * Checks two descriptions generated from a struct's Fields template: SchemaFor gives a nested JSON
 * Schema and FieldRowsFor a flat list of rows. Fields may pass a third argument here, either a
 * plain meaning or one wrapped in Unread. Leaf sits in Root both as a list item and as an
 * optional, which shows how nesting and the unread state carry down.
 */
#include "kestro/platform/json/json_schema.h"

#include <gtest/gtest.h>

namespace kestro::test {

namespace {

using platform::json::Unread;

struct Leaf {
    std::int64_t stamp = 0;
    std::vector<std::string> tags;
    template <class F>
    void Fields(F& f) {
        f("stamp", stamp, "when");
        f("tags", tags);
    }
};

struct Root {
    bool on = true;
    int count = 3;
    std::optional<std::string> name;
    std::vector<Leaf> leaves;
    std::optional<Leaf> spare;
    template <class F>
    void Fields(F& f) {
        f("on", on, "whether it runs");
        f("count", count, Unread("a count"));
        f("name", name);
        f("leaves", leaves, "the leaves");
        f("spare", spare, Unread("a spare leaf"));
    }
};

TEST(JsonSchema, DescribesEveryFieldWithItsTypeDefaultAndWhetherItIsRead) {
    const auto schema = platform::json::SchemaFor<Root>("Root");
    EXPECT_EQ(schema["type"], "object");
    EXPECT_EQ(schema["additionalProperties"], false);
    const auto& p = schema["properties"];
    // null is allowed beside the real type, matching the reader, which treats a null as an absent
    // key.
    EXPECT_EQ(p["on"]["type"], nlohmann::json({"boolean", "null"}));
    EXPECT_EQ(p["on"]["default"], true);
    EXPECT_EQ(p["on"]["description"], "whether it runs");
    // The bounds follow from the member's C++ type: int here, std::int64_t for stamp below.
    EXPECT_EQ(p["count"]["minimum"], std::numeric_limits<int>::min());
    EXPECT_EQ(p["count"]["default"], 3);
    EXPECT_EQ(p["count"]["description"], "a count; the module does not read it");
    EXPECT_FALSE(p["name"].contains("default")) << "an optional text has no value to begin with";
    EXPECT_EQ(p["leaves"]["items"]["properties"]["stamp"]["maximum"], std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(p["leaves"]["items"]["properties"]["tags"]["items"]["type"], nlohmann::json({"string", "null"}));
    // An unset optional record is still described through its type, with both of Leaf's fields.
    EXPECT_EQ(p["spare"]["properties"].size(), 2u);
}

TEST(JsonSchema, FieldRowsListNestedFieldsAndTheirParentsUnreadState) {
    std::vector<std::string> rows;
    // Each row is flattened into one string, so a mismatch prints the whole table at once.
    for (const auto& r : platform::json::FieldRowsFor<Root>())
        rows.push_back(r.path + " | " + r.type + " | " + r.meaning + " | " + (r.read ? "yes" : "no"));
    // A parent's row precedes those of its fields, and [] marks a list item. The same Leaf is read
    // under leaves but not under spare, because Unread on the parent applies to everything below
    // it. The meaning of count stays bare here, without the suffix the schema adds.
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "$.on | true or false | whether it runs | yes",
                        "$.count | integer | a count | no",
                        "$.name | text |  | yes",
                        "$.leaves | list of records | the leaves | yes",
                        "$.leaves[].stamp | 64-bit integer | when | yes",
                        "$.leaves[].tags | list of texts |  | yes",
                        "$.spare | record | a spare leaf | no",
                        "$.spare.stamp | 64-bit integer | when | no",
                        "$.spare.tags | list of texts |  | no",
                    }));
}

}  // namespace

}  // namespace kestro::test
