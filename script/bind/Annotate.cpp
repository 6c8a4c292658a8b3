#include "script/bind/Annotate.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "script/bind/Describe.h"
#include "script/bind/Runtime.h"

namespace tavimoor::bind {

namespace {

const std::set<std::string, std::less<>> kKeywords = {
    "and", "break", "do", "else", "elseif", "end", "false", "for", "function", "goto", "if", "in",
    "local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while"};

bool isIdentifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return !kKeywords.contains(name);
}

// A Lua string literal of any text.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A path under Host as Lua code: Host.UIManager.eCanvasLayer, Host["odd name"].
std::string luaPath(const std::string& fullName) {
    std::string out = "Host";
    size_t start = 0;
    while (start <= fullName.size()) {
        size_t dot = fullName.find('.', start);
        if (dot == std::string::npos) dot = fullName.size();
        const std::string part = fullName.substr(start, dot - start);
        out += isIdentifier(part) ? "." + part : "[" + quoted(part) + "]";
        start = dot + 1;
    }
    return out;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// A binding label ("integer?", "Vector3[]", "map<string, integer>", "bytes", a type's full name)
// as an annotation type.
std::string annotationType(const std::string& label, const std::set<std::string, std::less<>>& typeNames) {
    if (label.ends_with("?")) return annotationType(label.substr(0, label.size() - 1), typeNames) + "?";
    if (label.ends_with("[]")) return annotationType(label.substr(0, label.size() - 2), typeNames) + "[]";
    if (label.starts_with("map<") && label.ends_with(">")) {
        const std::string inner = label.substr(4, label.size() - 5);
        int depth = 0;
        for (size_t i = 0; i < inner.size(); ++i) {
            if (inner[i] == '<') ++depth;
            else if (inner[i] == '>') --depth;
            else if (inner[i] == ',' && depth == 0)
                return "table<" + annotationType(inner.substr(0, i), typeNames) + ", " +
                       annotationType(inner.substr(inner.find_first_not_of(' ', i + 1)), typeNames) + ">";
        }
    }
    if (label == "bytes") return "string";
    if (typeNames.contains(label)) return "Host." + label;
    return label;
}

class Annotator {
public:
    explicit Annotator(lua_State* L) : L_(L), types_(RegisteredTypes(L)), state_(GetState(L)) {
        for (const TypeInfo* t : types_) names_.insert(t->name);
    }

    std::string Text() {
        out_ = "---@meta\n"
               "-- The host surface scripts reach under the global table Host, for editors. Written by\n"
               "-- `tavimoor surface --annotations DIR` from what the host registers; do not edit.\n\n"
               "---@class Host\n"
               "Host = {}\n\n";
        std::set<std::string> declared;
        for (const TypeInfo* t : types_) {
            declareParents(t->name, declared);
            declared.insert(t->name);
            if (t->kind == Kind::Enum) enumeration(*t);
            else type(*t);
        }
        return out_;
    }

private:
    std::string ty(const std::string& label) const { return annotationType(label, names_); }

    // Nested names whose outer part is no type of its own (a namespace) still need a table.
    void declareParents(const std::string& name, std::set<std::string>& declared) {
        for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1)) {
            const std::string outer = name.substr(0, dot);
            if (declared.insert(outer).second && !names_.contains(outer))
                out_ += "---@class Host." + outer + "\n" + luaPath(outer) + " = {}\n\n";
        }
    }

    void enumeration(const TypeInfo& t) {
        out_ += "---@enum Host." + t.name + "\n" + luaPath(t.name) + " = {\n";
        for (const auto& [name, value] : EnumMembers(L_, t))
            out_ += "    " + (isIdentifier(name) ? name : "[" + quoted(name) + "]") + " = " + std::to_string(value) + ",\n";
        out_ += "}\n\n";
    }

    void field(const std::string& name, const std::string& type, const std::string& note) {
        out_ += "---@field " + (isIdentifier(name) ? name : "[" + quoted(name) + "]") + " " + type;
        out_ += note.empty() ? "\n" : " " + note + "\n";
    }

    static std::string property(const Property& p, bool isStatic) {
        std::string note = isStatic ? "static" : "";
        if (!p.set) note += note.empty() ? "read-only" : ", read-only";
        return note;
    }

    std::string funType(const Candidate::Labels& labels, const std::string& self) const {
        std::string text = "fun(";
        size_t n = 0;
        if (!self.empty()) text += "self: " + self, ++n;
        for (size_t i = 0; i < labels.params.size(); ++i, ++n)
            text += (n ? ", " : "") + std::string("p") + std::to_string(i + 1) + ": " + ty(labels.params[i]);
        text += ")";
        if (!labels.result.empty()) text += ": " + ty(labels.result);
        return text;
    }

    static const std::map<std::string, std::string>& operators() {
        static const std::map<std::string, std::string> ops = {
            {"__add", "add"}, {"__sub", "sub"}, {"__mul", "mul"}, {"__div", "div"}, {"__mod", "mod"},
            {"__pow", "pow"}, {"__unm", "unm"}, {"__idiv", "idiv"}, {"__concat", "concat"}, {"__len", "len"}};
        return ops;
    }

    void type(const TypeInfo& t) {
        const std::string self = "Host." + t.name;
        out_ += "---@class " + self;
        for (size_t i = 0; i < t.bases.size(); ++i) out_ += (i ? ", " : " : ") + std::string("Host.") + t.bases[i].base->name;
        out_ += "\n";
        if (t.constructor)
            for (const auto& c : t.constructor->overloads)
                if (auto labels = c->Describe(state_, false)) out_ += "---@overload " + funType(*labels, "") + "\n";
        for (const std::string& n : sorted(t.constants)) field(n, ConstantKind(L_, t, n), "constant");
        for (const std::string& n : SortedKeys(t.staticProperties)) {
            const Property& p = *t.staticProperties.at(n);
            field(n, p.describe ? ty(p.describe(state_)) : "any", property(p, true));
        }
        for (const std::string& n : SortedKeys(t.properties)) {
            const Property& p = *t.properties.at(n);
            field(n, p.describe ? ty(p.describe(state_)) : "any", property(p, false));
        }
        for (const std::string& n : SortedKeys(t.methods)) {
            auto op = operators().find(n);
            if (op == operators().end()) continue;
            for (const auto& c : t.methods.at(n)->overloads) {
                auto labels = c->Describe(state_, true);
                if (!labels || labels->result.empty()) continue;
                out_ += "---@operator " + op->second;
                if (!labels->params.empty() && op->second != "unm" && op->second != "len") out_ += "(" + ty(labels->params[0]) + ")";
                out_ += ": " + ty(labels->result) + "\n";
            }
        }
        out_ += luaPath(t.name) + " = {}\n\n";
        for (const std::string& n : SortedKeys(t.staticMethods)) function(t, n, *t.staticMethods.at(n), false);
        for (const std::string& n : sorted(t.rawStatics)) rawFunction(t, n, false);
        for (const std::string& n : SortedKeys(t.methods))
            if (!n.starts_with("__")) function(t, n, *t.methods.at(n), true);
        for (const std::string& n : sorted(t.rawMethods)) rawFunction(t, n, true);
    }

    // The head of a function definition: `function Host.T:Name(` or, for a name that is no Lua
    // identifier, an assignment to the indexed field.
    std::string head(const TypeInfo& t, const std::string& name, bool instance, std::vector<std::string> params) const {
        if (instance && !isIdentifier(name)) params.insert(params.begin(), "self");
        std::string list;
        for (size_t i = 0; i < params.size(); ++i) list += (i ? ", " : "") + params[i];
        if (!isIdentifier(name)) return luaPath(t.name) + "[" + quoted(name) + "] = function(" + list + ") end\n\n";
        return "function " + luaPath(t.name) + (instance ? ":" : ".") + name + "(" + list + ") end\n\n";
    }

    void function(const TypeInfo& t, const std::string& name, const Method& m, bool instance) {
        std::optional<Candidate::Labels> first;
        std::vector<Candidate::Labels> more;
        for (const auto& c : m.overloads) {
            auto labels = c->Describe(state_, instance);
            if (!labels) continue;
            if (!first) first = std::move(labels);
            else more.push_back(std::move(*labels));
        }
        if (!first) return rawFunction(t, name, instance);
        std::vector<std::string> params;
        for (size_t i = 0; i < first->params.size(); ++i) {
            params.push_back("p" + std::to_string(i + 1));
            std::string type = ty(first->params[i]);
            const bool optional = type.ends_with("?");
            if (optional) type.pop_back();
            out_ += "---@param " + params.back() + (optional ? "? " : " ") + type + "\n";
        }
        if (!first->result.empty()) out_ += "---@return " + ty(first->result) + "\n";
        for (const Candidate::Labels& labels : more) out_ += "---@overload " + funType(labels, instance ? "Host." + t.name : "") + "\n";
        out_ += head(t, name, instance, params);
    }

    // A hand-written function checks its own arguments: any arguments, any results.
    void rawFunction(const TypeInfo& t, const std::string& name, bool instance) {
        out_ += "---@param ... any\n---@return any\n" + head(t, name, instance, {"..."});
    }

    lua_State* L_;
    std::vector<const TypeInfo*> types_;
    const BindState& state_;
    std::set<std::string, std::less<>> names_;
    std::string out_;
};

// One field of a luacheck read_globals definition, as a tree.
struct Node {
    std::map<std::string, Node> fields;
    bool open = false;      // other_fields: members not known here (values, host objects)
    bool writable = false;  // read_only = false
};

// The members a value of type t has (bases first, so the type's own win).
void instanceMembers(const TypeInfo& t, Node& node) {
    for (const BaseLink& b : t.bases) instanceMembers(*b.base, node);
    for (const auto& [n, m] : t.methods)
        if (!n.starts_with("__")) node.fields[n].open = true;
    for (const std::string& n : t.rawMethods) node.fields[n].open = true;
    for (const auto& [n, p] : t.properties) {
        Node& f = node.fields[n];
        f.open = true;
        f.writable = p->set != nullptr;
    }
}

void write(std::string& out, const Node& node, int depth) {
    const std::string pad(size_t(depth) * 2, ' ');
    std::string attrs;
    if (node.open) attrs += "other_fields = true, ";
    if (node.writable) attrs += "read_only = false, ";
    if (node.fields.empty()) {
        out += "{" + (attrs.empty() ? "" : " " + attrs.substr(0, attrs.size() - 2) + " ") + "}";
        return;
    }
    out += "{ " + attrs + "fields = {\n";
    for (const auto& [name, child] : node.fields) {
        out += pad + "  " + (isIdentifier(name) ? name : "[" + quoted(name) + "]") + " = ";
        write(out, child, depth + 1);
        out += ",\n";
    }
    out += pad + "} }";
}

}  // namespace

std::string AnnotateSurface(lua_State* L) { return Annotator(L).Text(); }

std::string LuacheckGlobals(lua_State* L) {
    const std::vector<const TypeInfo*> types = RegisteredTypes(L);
    const BindState& state = GetState(L);
    std::map<std::string, const TypeInfo*> byLabel;
    for (const TypeInfo* t : types) byLabel[t->name] = t;

    Node host;
    // Whatever else lives directly under Host is reachable too; its members are not described.
    lua_rawgeti(L, LUA_REGISTRYINDEX, state.hostRef);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING) host.fields[lua_tostring(L, -2)].open = true;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    for (const TypeInfo* t : types) {
        Node* node = &host;
        size_t start = 0;
        for (size_t dot = t->name.find('.'); ; dot = t->name.find('.', start)) {
            node = &node->fields[t->name.substr(start, dot == std::string::npos ? std::string::npos : dot - start)];
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
        node->open = false;  // a type's statics are all known
        if (t->kind == Kind::Enum) {
            for (const auto& [n, v] : EnumMembers(L, *t)) node->fields[n];
            continue;
        }
        for (const auto& [n, m] : t->staticMethods) node->fields[n].open = true;
        for (const std::string& n : t->rawStatics) node->fields[n].open = true;
        for (const std::string& n : t->constants) node->fields[n].open = true;
        for (const auto& [n, p] : t->staticProperties) {
            Node& f = node->fields[n];
            f.writable = p->set != nullptr;
            auto type = byLabel.find(p->describe ? p->describe(state) : "");
            if (type != byLabel.end() && type->second->kind != Kind::Enum) instanceMembers(*type->second, f);
            else f.open = true;
        }
    }

    std::string out =
        "-- luacheck globals of the host surface: Host and every member it has, written by\n"
        "-- `tavimoor surface --annotations DIR` from what the host registers; do not edit.\n"
        "std = \"lua53\"\n"
        "-- The entry contract: the tables every game sets for the host to call.\n"
        "globals = { \"LuaMain\", \"CfgTextLanguage\" }\n"
        "read_globals = {\n  Host = ";
    write(out, host, 1);
    return out + ",\n}\n";
}

}  // namespace tavimoor::bind
