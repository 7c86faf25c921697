#pragma once

#include <string>
#include <vector>

#include "kestro/platform/json/json_record.h"

// JSON Schemas and field tables made from the records' own declarations, so that what an
// editor checks and what the reference lists are what the mapping reads.
namespace kestro::platform::json {

// One row of a document's field table.
struct FieldRow {
    std::string path;  // "$.portal.hotspots[].u"
    std::string type;  // "number", "list of records", ...
    std::string meaning;
    bool read = true;  // false when the module maps the field and never reads it
};

namespace detail {

template <class T>
std::string TypeName() {
    if constexpr (std::is_same_v<T, bool>) return "true or false";
    else if constexpr (std::is_same_v<T, std::string>) return "text";
    else if constexpr (std::is_same_v<T, std::int64_t>) return "64-bit integer";
    else if constexpr (std::is_integral_v<T>) return "integer";
    else if constexpr (std::is_floating_point_v<T>) return "number";
    else if constexpr (IsOptional<T>::value) return TypeName<typename T::value_type>();
    else if constexpr (IsVector<T>::value) {
        const std::string item = TypeName<typename T::value_type>();
        return "list of " + (item == "record" ? std::string("records") : item + "s");
    } else if constexpr (IsStringMap<T>::value) return "texts by name";
    else return "record";
}

// A JSON null is allowed everywhere: it keeps the field's initial value, like an absent key.
inline nlohmann::json Nullable(const char* type) { return {{"type", {type, "null"}}}; }

template <class T>
nlohmann::json SchemaOf();

struct SchemaWriter {
    nlohmann::json& properties;
    template <class T>
    void operator()(const char* key, T& field, FieldNote note = {}) {
        nlohmann::json schema = SchemaOf<T>();
        std::string text = note.meaning;
        if (!note.read) text += text.empty() ? "The module does not read it." : "; the module does not read it";
        if (!text.empty()) schema["description"] = text;
        if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) schema["default"] = field;
        properties[key] = std::move(schema);
    }
};

template <class T>
nlohmann::json SchemaOf() {
    if constexpr (std::is_same_v<T, bool>) {
        return Nullable("boolean");
    } else if constexpr (std::is_same_v<T, std::string>) {
        return Nullable("string");
    } else if constexpr (std::is_integral_v<T>) {
        nlohmann::json schema = Nullable("integer");
        schema["minimum"] = std::numeric_limits<T>::min();
        schema["maximum"] = std::numeric_limits<T>::max();
        return schema;
    } else if constexpr (std::is_floating_point_v<T>) {
        return Nullable("number");
    } else if constexpr (IsOptional<T>::value) {
        return SchemaOf<typename T::value_type>();
    } else if constexpr (IsVector<T>::value) {
        nlohmann::json schema = Nullable("array");
        schema["items"] = SchemaOf<typename T::value_type>();
        return schema;
    } else if constexpr (IsStringMap<T>::value) {
        nlohmann::json schema = Nullable("object");
        schema["additionalProperties"] = {{"type", "string"}};
        return schema;
    } else {
        nlohmann::json schema = Nullable("object");
        nlohmann::json properties = nlohmann::json::object();
        SchemaWriter writer{properties};
        T probe{};
        probe.Fields(writer);
        schema["properties"] = std::move(properties);
        // The module ignores unknown keys, but in an editor they are nearly always misspellings.
        schema["additionalProperties"] = false;
        return schema;
    }
}

template <class T>
void CollectRows(const std::string& path, bool read, std::vector<FieldRow>& rows);

struct RowWriter {
    const std::string& path;
    bool read;
    std::vector<FieldRow>& rows;
    template <class T>
    void operator()(const char* key, T&, FieldNote note = {}) {
        const std::string at = path + "." + key;
        rows.push_back({at, TypeName<T>(), note.meaning, read && note.read});
        CollectRows<T>(at, read && note.read, rows);
    }
};

template <class T>
void CollectRows(const std::string& path, bool read, std::vector<FieldRow>& rows) {
    if constexpr (IsOptional<T>::value) {
        CollectRows<typename T::value_type>(path, read, rows);
    } else if constexpr (IsVector<T>::value) {
        CollectRows<typename T::value_type>(path + "[]", read, rows);
    } else if constexpr (std::is_class_v<T> && !std::is_same_v<T, std::string> && !IsStringMap<T>::value) {
        RowWriter writer{path, read, rows};
        T probe{};
        probe.Fields(writer);
    }
}

}  // namespace detail

// A JSON Schema (draft 2020-12) of the document T maps.
template <class T>
nlohmann::json SchemaFor(const std::string& title) {
    nlohmann::json schema = detail::SchemaOf<T>();
    schema["type"] = "object";  // the document itself must be an object
    schema["$schema"] = "https://json-schema.org/draft/2020-12/schema";
    schema["title"] = title;
    return schema;
}

// Every field of the document T maps, depth first in declaration order.
template <class T>
std::vector<FieldRow> FieldRowsFor() {
    std::vector<FieldRow> rows;
    detail::CollectRows<T>("$", true, rows);
    return rows;
}

}  // namespace kestro::platform::json
