// The generated records: the schema's shape, its byte layout in both directions, and protoc as
// the outside peer.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Hex.h"
#include "proto/Records.h"
#include "proto/pb_game.pb.h"
#include <google/protobuf/descriptor.pb.h>

namespace tavimoor::proto::test {
namespace {
namespace gp = google::protobuf;

// Pins the position of selected records as well as the counts, so inserting or moving a message in
// the schema fails here.
TEST(Schema, DeclaresItsRecordsAndEnumerationsInOrder) {
  const gp::FileDescriptor* file = pb_game::Account::descriptor()->file();
  EXPECT_EQ(file->name(), "pb_game.proto");
  EXPECT_EQ(file->package(), "pb_game");
  EXPECT_EQ(file->syntax(), gp::FileDescriptor::SYNTAX_PROTO3);
  EXPECT_EQ(file->options().csharp_namespace(), "pb_game");
  // Fatal on purpose: the fixed indices up to 67 and 13 below would be out of range in a smaller
  // file.
  ASSERT_EQ(file->message_type_count(), 68);
  ASSERT_EQ(file->enum_type_count(), 14);
  EXPECT_EQ(file->dependency_count(), 0);
  const struct {
    int index;
    const char* name;
  } records[] = {{0, "Server_Request"}, {3, "CfgTextLanguage"}, {17, "CfgGlobal"}, {38, "CfgWaterCar"}, {39, "Account"},
                 {41, "Currency"},      {52, "SItemFood"},       {54, "Item"},      {67, "HotAirBalloon"}};
  for (const auto& r : records) EXPECT_EQ(file->message_type(r.index)->name(), r.name);
  EXPECT_EQ(file->enum_type(0)->name(), "ELanguage");
  EXPECT_EQ(file->enum_type(13)->name(), "EDogShopState");
  EXPECT_EQ(pb_game::French, 6);

  int maps = 0;
  for (int i = 0; i < file->message_type_count(); ++i) {
    const gp::Descriptor* d = file->message_type(i);
    // A proto3 optional scalar would also show up here, because protoc wraps it in a synthetic
    // oneof.
    EXPECT_EQ(d->oneof_decl_count(), 0) << d->name();
    for (int f = 0; f < d->field_count(); ++f) {
      const gp::FieldDescriptor* field = d->field(f);
      // Only fields holding a message may track presence; for a scalar, unset and default must be
      // the same thing.
      EXPECT_FALSE(field->has_presence() && field->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE) << field->full_name();
      if (!field->is_map()) continue;
      ++maps;
      const gp::Descriptor* entry = field->message_type();
      // A map is a repeated entry message with the key as field 1 and the value as field 2. The
      // entry's name follows the field's, as in CurrencyMap and CurrencyMapEntry.
      EXPECT_EQ(entry->name(), field->name() + "Entry");
      EXPECT_EQ(entry->map_key()->number(), 1);
      EXPECT_EQ(entry->map_value()->number(), 2);
    }
  }
  EXPECT_EQ(maps, 11);
  // Number 5 is a gap in CfgItem. KeepsUnknownFieldsAndTheyCountForEquality relies on it to have a
  // field the schema does not know.
  EXPECT_EQ(pb_game::CfgItem::descriptor()->FindFieldByNumber(5), nullptr);
  EXPECT_EQ(pb_game::CfgItem::descriptor()->field_count(), 9);
  EXPECT_EQ(pb_game::CfgGlobal::descriptor()->field_count(), 49);
  EXPECT_EQ(pb_game::Account::descriptor()->field_count(), 31);
}

// One encoding example. make builds the record when the loop reaches it, and hex is the exact
// output expected, in the form Hex prints.
struct Vector {
  const char* name;
  std::function<std::unique_ptr<gp::Message>()> make;
  const char* hex;
};

// T has to be named by the caller: it cannot be deduced from a generic lambda, which is turned
// into a std::function only once T is known. The filled record is returned as its base type.
template <typename T>
std::unique_ptr<gp::Message> Make(std::function<void(T&)> fill) {
  auto m = std::make_unique<T>();
  fill(*m);
  return m;
}

// Each record is encoded, compared byte for byte, then parsed into a fresh record and compared
// again, so both directions are tied to the same bytes.
TEST(Schema, EncodesTheFixedByteLayout) {
  // A tag is field number * 8 + wire type, so 10 is field 2 as a varint. 150 becomes 96 01, or 22
  // + 1 * 128. A negative int32 is sign-extended to 64 bits and takes ten bytes. Packed lists have
  // one tag and a byte length, such as 12 04 for 1, 2 and 300. From field 16 on, a tag needs two
  // bytes.
  const Vector vectors[] = {
      {"currency", [] { return Make<pb_game::Currency>([](auto& c) { c.set_type(pb_game::Gold); c.set_num(150); c.set_bcatparam(true); }); },
       "08 03 10 96 01 18 01"},
      {"negative int32", [] { return Make<pb_game::Currency>([](auto& c) { c.set_num(-1); }); }, "10 FF FF FF FF FF FF FF FF FF 01"},
      {"empty sub-record", [] { return Make<pb_game::Item>([](auto& i) { i.set_id(7); i.mutable_buildling(); }); }, "10 07 32 00"},
      {"packed int32", [] { return Make<pb_game::BuildingDecorate>([](auto& b) { b.set_idpre(5); for (int v : {1, 2, 300}) b.add_idxarr(v); }); },
       "08 05 12 04 01 02 AC 02"},
      {"-0.0 left out", [] { return Make<pb_game::SItemFood>([](auto& f) { f.set_countdown(-0.0f); }); }, ""},
      {"NaN written", [] { return Make<pb_game::SItemFood>([](auto& f) { f.set_countdown(std::numeric_limits<float>::quiet_NaN()); }); },
       "0D 00 00 C0 7F"},
      {"empty string left out", [] { return Make<pb_game::CfgTextLanguage>([](auto& t) { t.set_text("x"); }); }, "12 01 78"},
      {"packed field 27", [] { return Make<pb_game::CfgGlobal>([](auto& g) { g.add_dogshopfakelotterys(3); g.add_dogshopfakelotterys(4); }); },
       "DA 01 02 03 04"},
      {"string map", [] { return Make<pb_game::CfgCat>([](auto& c) { (*c.mutable_worklevel())["A"] = 2; }); }, "92 01 05 0A 01 41 10 02"},
      {"new account", [] { return std::make_unique<pb_game::Account>(); }, ""},
      {"field 31", [] { return Make<pb_game::Account>([](auto& a) { a.set_catincomeadditiontimecd(1); }); }, "F8 01 01"},
      {"empty map value", [] { return Make<pb_game::Account>([](auto& a) { (*a.mutable_regionmap())[3]; }); }, "22 04 08 03 12 00"},
      {"both building parts",
       [] { return Make<pb_game::Building>([](auto& b) { b.set_type(pb_game::Nursery); b.mutable_nursery(); b.mutable_mating(); }); },
       "28 03 4A 00 52 00"},
      {"packed lists",
       [] { return Make<pb_game::DogShop>([](auto& d) { d.add_shopgoodids(1); d.add_buyedgoodids(2); d.add_choosegoodids(3); }); },
       "22 01 01 2A 01 02 32 01 03"},
      {"envelope",
       [] {
         // The inner task is encoded first and stored as plain bytes: 0A 0C announces the twelve
         // characters of the method name, and 12 02 the two bytes 08 01 of the task.
         return Make<pb_game::Server_Request>([](auto& r) {
           pb_game::Task task;
           task.set_id(1);
           r.set_method("pb_game.Task");
           r.set_serializedrequest(EncodeRecord(task));
         });
       },
       "0A 0C 70 62 5F 67 61 6D 65 2E 54 61 73 6B 12 02 08 01"},
  };
  for (const Vector& v : vectors) {
    const auto record = v.make();
    const std::string bytes = EncodeRecord(*record);
    EXPECT_EQ(Hex(bytes), v.hex) << v.name;
    // New() makes an empty record of the same concrete type and hands over ownership, hence the
    // unique_ptr.
    const auto back = std::unique_ptr<gp::Message>(record->New());
    ASSERT_TRUE(back->ParseFromString(bytes)) << v.name;
    // Nothing is written for -0.0, so it comes back as 0.0, and RecordsEqual tells the two apart
    // by their bits. The NaN case does pass, as its bits are written in full.
    if (std::string(v.name) != "-0.0 left out") {
        EXPECT_TRUE(RecordsEqual(*back, *record)) << v.name;
    }
  }
}

TEST(Schema, LibprotobufAloneWouldWriteNegativeZero) {
  // Why EncodeRecord exists: the generated serialiser tests float presence by bit pattern.
  pb_game::SItemFood food;
  food.set_countdown(-0.0f);
  // 0D is field 1 as four fixed bytes, and 00 00 00 80 is the sign bit alone, lowest byte first.
  EXPECT_EQ(Hex(food.SerializeAsString()), "0D 00 00 00 80");
  EXPECT_EQ(EncodeRecord(food), "");
  EXPECT_TRUE(std::signbit(food.countdown()));  // the caller's record is left as it was
}

// Feeds hand-written bytes to the parser, including forms that EncodeRecord does not produce, such
// as an unpacked list.
TEST(Schema, DecodesTheFixedByteLayout) {
  pb_game::Item item;
  // 32 00 is field 6 with length zero: the sub-record is empty but present, unlike food, which
  // does not appear in the bytes.
  ASSERT_TRUE(item.ParseFromString(Bytes("10 07 32 00")));
  EXPECT_TRUE(item.has_buildling());
  EXPECT_FALSE(item.has_food());

  pb_game::BuildingDecorate packed, unpacked;
  ASSERT_TRUE(packed.ParseFromString(Bytes("08 05 12 04 01 02 AC 02")));
  // The same three numbers with the tag 10 repeated before each one. A parser has to accept both
  // forms of a numeric list.
  ASSERT_TRUE(unpacked.ParseFromString(Bytes("08 05 10 01 10 02 10 AC 02")));
  EXPECT_TRUE(RecordsEqual(packed, unpacked));

  pb_game::Currency currency;
  // Proto3 enumerations are open, so the number 9 is kept and written back whether or not it has a
  // name.
  ASSERT_TRUE(currency.ParseFromString(Bytes("08 09")));
  EXPECT_EQ(currency.type(), 9);
  EXPECT_EQ(Hex(EncodeRecord(currency)), "08 09");

  pb_game::Account account;
  // Zero bytes are a valid message with every field at its default.
  ASSERT_TRUE(account.ParseFromString(""));
  EXPECT_TRUE(RecordsEqual(account, pb_game::Account()));
  EXPECT_FALSE(account.has_taskdata());
  ASSERT_TRUE(account.ParseFromString(Bytes("B2 01 00")));
  EXPECT_TRUE(account.has_taskdata());

  pb_game::Building building;
  // Nursery and mating are separate fields and not a oneof, so the second does not clear the
  // first.
  ASSERT_TRUE(building.ParseFromString(Bytes("28 03 4A 00 52 00")));
  EXPECT_TRUE(building.has_nursery() && building.has_mating());

  pb_game::CfgSignInfo sign;
  // 12 06 opens one seat of six bytes; the 18 03 inside belongs to the seat as its field 3, not to
  // the outer record.
  ASSERT_TRUE(sign.ParseFromString(Bytes("12 06 08 01 10 02 18 03")));
  ASSERT_EQ(sign.seatarr_size(), 1);
  EXPECT_EQ(sign.seatarr(0).rewardnum(), 3);

  pb_game::Server_Request envelope;
  // FF has its continuation bit set and nothing follows, so the tag is cut short and the parse
  // fails.
  EXPECT_FALSE(envelope.ParseFromString(Bytes("FF")));
}

// The tag 28 is field 5 as a varint, which CfgItem does not declare. It survives parsing, copying
// and encoding, and it alone makes the record differ from one with the same id.
TEST(Schema, KeepsUnknownFieldsAndTheyCountForEquality) {
  pb_game::CfgItem received, plain;
  ASSERT_TRUE(received.ParseFromString(Bytes("08 01 28 09")));
  plain.set_id(1);
  EXPECT_EQ(Hex(EncodeRecord(received)), "08 01 28 09");
  EXPECT_FALSE(RecordsEqual(received, plain));
  pb_game::CfgItem copy(received);
  EXPECT_TRUE(RecordsEqual(copy, received));
  EXPECT_EQ(RecordHash(copy), RecordHash(received));
}

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs protoc on an Account, with mode "encode" for text to bytes or "decode" for bytes to text,
// using shell redirection for input and output. The process id keeps test processes apart, but
// calls within one process share the output file, so its content is read before returning.
std::string Protoc(const std::string& mode, const std::string& inPath) {
  const std::string out = testing::TempDir() + "records_" + std::to_string(::getpid()) + ".out";
  const std::string cmd = std::string(TAVIMOOR_PROTOC) + " -I" + TAVIMOOR_SCHEMA_DIR + " --" + mode +
                          "=pb_game.Account pb_game.proto < " + inPath + " > " + out;
  // A non-zero status throws, which fails the test with the command shown instead of comparing
  // partial output.
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("protoc failed: " + cmd);
  return ReadAll(out);
}

TEST(Schema, ProtocAgreesOnAFullAccount) {
  // protoc turns the text fixture into bytes, so the parser is tested on input this program did
  // not write.
  const std::string bytes = Protoc("encode", TAVIMOOR_ACCOUNT_FIXTURE);
  pb_game::Account account;
  ASSERT_TRUE(account.ParseFromString(bytes));
  // The values sit where a wrong type would show: 2^53 + 1 is lost in a double, 4000000000 does
  // not fit a signed 32-bit integer, and -2 is a negative map key.
  EXPECT_EQ(account.offlinetime(), 9007199254740993);
  EXPECT_EQ(account.itemarr(0).guid(), 4000000000u);
  EXPECT_EQ(account.regionmap().at(-2).buildingmap().at(5).nursery().infoarr(0).catfood().food().countdown(), -2.5f);
  const std::string again = testing::TempDir() + "records_" + std::to_string(::getpid()) + ".bin";
  const std::string original = testing::TempDir() + "records_" + std::to_string(::getpid()) + ".orig";
  // Each temporary stream closes at the end of its statement, so both files are complete before
  // protoc reads them.
  std::ofstream(again, std::ios::binary) << EncodeRecord(account);
  std::ofstream(original, std::ios::binary) << bytes;
  // The comparison uses decoded text because protobuf does not promise an order for map entries in
  // the bytes.
  EXPECT_EQ(Protoc("decode", again), Protoc("decode", original));
}

}  // namespace
}  // namespace tavimoor::proto::test
