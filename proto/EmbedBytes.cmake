# Writes INPUT's bytes into OUTPUT as the definition of tavimoor::proto::SchemaDescriptorSet().
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR byteCount "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
"// Generated from pb_game.desc at build time.
#include \"proto/SchemaDescriptor.h\"

namespace tavimoor::proto {
namespace {
const unsigned char kSchemaDescriptorSet[${byteCount}] = {
${bytes}
};
}

std::string_view SchemaDescriptorSet() {
  return {reinterpret_cast<const char*>(kSchemaDescriptorSet), sizeof kSchemaDescriptorSet};
}
}
")
