#pragma once
// What the host needs of pb_game records beyond the generated classes: lookup by full name among
// the schema's own types, equality and hash with the schema's float and unknown-field rules, the
// diagnostic text form, and the host's encode path.
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <google/protobuf/message.h>

namespace tavimoor::proto {

// The descriptor of the schema's record type named `fullName` ("pb_game.Account"), or null when the
// schema has no such record. Types of other files linked into the process are never found, and
// nested map-entry types are not records.
const google::protobuf::Descriptor* FindRecordType(std::string_view fullName);

// A new, empty record of the schema's type `fullName`, or null when there is none.
std::unique_ptr<google::protobuf::Message> NewRecord(std::string_view fullName);

// Same type and every field equal in declaration order, then the retained unknown fields equal.
// float and double compare by bit pattern (NaN equals the same NaN, +0 differs from -0); maps
// compare as key sets with equal values, whatever their order.
bool RecordsEqual(const google::protobuf::Message& a, const google::protobuf::Message& b);

// Consistent with RecordsEqual: equal records hash alike (map order does not matter).
std::size_t RecordHash(const google::protobuf::Message& record);

// The protobuf JSON rendering with default-valued fields left out; for logs and diagnostics only.
std::string RecordText(const google::protobuf::Message& record);

// The record's bytes as the host writes them. libprotobuf writes a float or double holding -0.0
// (it tests presence by bit pattern); the schema's encoding leaves it out like any zero, so this
// path drops such values first. Every other byte is libprotobuf's own serialisation.
std::string EncodeRecord(const google::protobuf::Message& record);

// Resets every singular float/double holding -0.0 to +0.0, in the record and all records below it.
// Returns whether anything changed. Repeated values are kept: they are elements, not presence.
bool NormaliseNegativeZero(google::protobuf::Message* record);

// Raised for an argument that is missing; `ParamName()` names it.
class InvalidArgument : public std::invalid_argument {
public:
  explicit InvalidArgument(std::string paramName)
      : std::invalid_argument("value cannot be missing: " + paramName), m_ParamName(std::move(paramName)) {}
  const std::string& ParamName() const { return m_ParamName; }

private:
  std::string m_ParamName;
};

// Sets the singular string or bytes field `fieldName` of `record`. A missing value (null) is
// refused with InvalidArgument("value") and the field keeps what it held. Misuse (no such field,
// not a singular string) throws std::invalid_argument.
void SetStringField(google::protobuf::Message& record, std::string_view fieldName, const std::string* value);

}
