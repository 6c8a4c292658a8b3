// Containers: indexed from 0 as the host sees them, lengths, pairs, copies versus shared ones,
// Lua tables as container parameters, bytes as strings.
#include "LuaFixture.h"

#include <numeric>

namespace tavimoor::bind::testing {
namespace {

struct Item {
    std::string name;
};

// The handle `s` in the tests stands for one of these. Members held by value are reached in place
// inside the object, while `shared` and `names` point to containers with an ownership of their
// own.
struct Store {
    // This must stay the first member: the identity check on `s` depends on the vector and the
    // Store having the same address.
    std::vector<int> numbers{10, 20, 30};
    std::shared_ptr<std::vector<int>> shared = std::make_shared<std::vector<int>>(std::vector<int>{1, 2});
    // The key "Count" collides with the map handle's own Count member, so a test can tell the
    // number of entries (3) from the stored value (99).
    std::map<std::string, int> prices{{"apple", 3}, {"pear", 5}, {"Count", 99}};
    std::shared_ptr<std::unordered_map<int, std::string>> names =
        std::make_shared<std::unordered_map<int, std::string>>();
    std::vector<std::shared_ptr<Item>> items{std::make_shared<Item>(Item{"cat"}), std::make_shared<Item>(Item{"dog"})};
    Item featured{"owl"};
};

class ContainerTest : public LuaTest {
protected:
    // `store` has a default initializer, so it exists before this body runs and the chunk at the
    // end can already read it through Instance. Each test builds a new fixture and so starts from
    // unchanged contents.
    ContainerTest() {
        host->Class<Item>("Item").Field("name", &Item::name);
        // The lambda behind `numbersCopy` returns a vector by value, so each read makes a new
        // container. Fields registered by member pointer lead to the Store's own data instead.
        host->Class<Store>("Store")
            .StaticProperty("Instance", [this] { return store; })
            .Field("numbers", &Store::numbers)
            .Property("numbersCopy", [](const Store& s) { return s.numbers; })
            .Field("featured", &Store::featured)
            .Field("shared", &Store::shared)
            .Field("prices", &Store::prices)
            .Field("names", &Store::names)
            .Field("items", &Store::items)
            .StaticFunction("Sum", [](const std::vector<int>& v) { return std::accumulate(v.begin(), v.end(), 0); })
            .StaticFunction("Total", [](const std::map<std::string, int>& m) {
                int t = 0;
                // Weighting each value by its key length makes the result depend on keys as well
                // as values: {ab = 1, c = 2} gives 1*2 + 2*1 = 4, while swapped values would give
                // 5.
                for (auto& [k, v] : m) t += v * static_cast<int>(k.size());
                return t;
            })
            .StaticFunction("Bytes", [] { return std::vector<uint8_t>{'a', 0, 'b'}; })
            .StaticFunction("ByteCount", [](const std::vector<uint8_t>& b) { return b.size(); });
        // Leaves the Store handle in the global `s`, which the tests below use without setting it
        // up again.
        EXPECT_EQ(Run("s = Host.Store.Instance"), "");
    }
    std::shared_ptr<Store> store = std::make_shared<Store>();
};

TEST_F(ContainerTest, ArraysIndexFromZeroWithLengthAndCount) {
    EXPECT_EQ(Run("a = s.numbers"), "");
    EXPECT_EQ(Eval("a.Length"), "3");
    EXPECT_EQ(Eval("a.Count"), "3");
    EXPECT_EQ(Eval("#a"), "3");
    EXPECT_EQ(Eval("a[0]"), "10");
    // An index may be a float as long as it is integral, so 2.0 reaches the third element.
    EXPECT_EQ(Eval("a[2.0]"), "30");
    // Reading past either end raises an error that names the index and the size; it does not give
    // nil as a Lua table would.
    EXPECT_EQ(Eval("a[3]"), "error: index 3 out of range (size 3)");
    EXPECT_EQ(Eval("a[-1]"), "error: index -1 out of range (size 3)");
    // The walk must start at 0 and go in order. The helper table `t` is an ordinary Lua table and
    // fills from 1, so the zero in the result comes from the container.
    EXPECT_EQ(Eval("(function() local t = {} for i, v in pairs(a) do t[#t + 1] = i .. '=' .. v end "
                   "return table.concat(t, ',') end)()"),
              "0=10,1=20,2=30");
    EXPECT_EQ(Eval("s.items[1].name"), "dog");
    // Two reads of one element give the same Lua value, not two handles that merely compare equal.
    EXPECT_EQ(Eval("rawequal(s.items[0], s.items[0])"), "true");
}

TEST_F(ContainerTest, CopiesAreTheScriptsOwnSharedContainersAndFieldsAreTheHosts) {
    // The script keeps one copy in `a`, so both changes land in it: 3 + 1 = 4 elements with 5 in
    // front, while the host vector stays as it was.
    EXPECT_EQ(Run("a = s.numbersCopy; a[0] = 5; a:Add(40)"), "");
    EXPECT_EQ(Eval("a.Length .. ':' .. a[0]"), "4:5");
    EXPECT_EQ(store->numbers, (std::vector<int>{10, 20, 30}));

    // A field is the object's own container (and a field holding a host class its own record).
    EXPECT_EQ(Run("s.numbers[0] = 5; s.numbers:Add(40); s.featured.name = 'lark'"), "");
    EXPECT_EQ(store->numbers, (std::vector<int>{5, 20, 30, 40}));
    EXPECT_EQ(store->featured.name, "lark");
    EXPECT_EQ(Run("s.numbers = {1}"), "");  // assigning the field replaces the contents
    EXPECT_EQ(store->numbers, (std::vector<int>{1}));
    // `numbers` lies at the object's own address; its handle must not replace the object's.
    EXPECT_EQ(Eval("rawequal(s, Host.Store.Instance)"), "true");
    // `featured` is held by value, with no shared_ptr of its own, and two separate reads of it
    // must still compare equal.
    EXPECT_EQ(Eval("s.featured == s.featured"), "true");

    // `l` stands for the host's vector, so {1, 2} becomes {7, 2} and then {7, 2, 3} without
    // assigning anything back to `s.shared`.
    EXPECT_EQ(Run("l = s.shared; l[0] = 7; l:Add(3)"), "");
    EXPECT_EQ(*store->shared, (std::vector<int>{7, 2, 3}));
    EXPECT_EQ(Run("l[1] = 'x'"), "invalid value for array element!");
    EXPECT_EQ(Run("l:Clear()"), "");
    EXPECT_TRUE(store->shared->empty());
}

TEST_F(ContainerTest, MapsIndexByKeyAndWalkWithPairs) {
    EXPECT_EQ(Run("m = s.prices"), "");
    EXPECT_EQ(Eval("m.Count"), "3");  // a member name wins over an equal key
    EXPECT_EQ(Eval("#m"), "3");
    EXPECT_EQ(Eval("m['apple']"), "3");
    // A missing key reads as nil, unlike an array index out of range, which is an error.
    EXPECT_EQ(Eval("m.missing"), "nil");
    // The value is the second result of TryGetValue, hence the select. This call reaches the entry
    // that `m.Count` hides.
    EXPECT_EQ(Eval("select(2, m:TryGetValue('Count'))"), "99");
    EXPECT_EQ(Eval("m:ContainsKey('pear') and not m:ContainsKey('plum')"), "true");
    // The sum 3 + 5 + 99 = 107 shows that the walk includes the "Count" entry too.
    EXPECT_EQ(Eval("(function() local n = 0 for k, v in pairs(m) do n = n + v end return n end)()"), "107");

    // Assigning nil removes an entry, as in a Lua table, so key 2 alone remains in the host's map.
    EXPECT_EQ(Run("n = s.names; n[1] = 'one'; n[2] = 'two'; n[1] = nil"), "");
    EXPECT_EQ(*store->names, (std::unordered_map<int, std::string>{{2, "two"}}));
    EXPECT_EQ(Run("n['x'] = 'y'"), "invalid key for map!");
}

TEST_F(ContainerTest, LuaTablesPassWhereContainersAreExpected) {
    EXPECT_EQ(Eval("Host.Store.Sum({1, 2, 3})"), "6");
    EXPECT_EQ(Eval("Host.Store.Sum({})"), "0");
    // The same parameter takes a container handle as well as a table: 10 + 20 + 30 = 60, whether
    // the handle is the field or a copy.
    EXPECT_EQ(Eval("Host.Store.Sum(s.numbers)"), "60");
    EXPECT_EQ(Eval("Host.Store.Sum(s.numbersCopy)"), "60");
    // One element of the wrong type makes the whole table unfit for the parameter, so the error is
    // the one for arguments that match no overload.
    EXPECT_EQ(Eval("Host.Store.Sum({1, 'x'})"), "error: invalid arguments to Store.Sum!");
    EXPECT_EQ(Eval("Host.Store.Total({ab = 1, c = 2})"), "4");
    // The integer key 1 is not turned into the string "1" for a map keyed by strings.
    EXPECT_EQ(Eval("Host.Store.Total({[1] = 2})"), "error: invalid arguments to Store.Total!");
}

TEST_F(ContainerTest, BytesCrossAsLuaStrings) {
    // The zero in the middle must count: a conversion that stopped at the first zero byte would
    // give length 1.
    EXPECT_EQ(Eval("#Host.Store.Bytes()"), "3");
    // The result is a real Lua string, so positions start at 1 here and byte 3 is 'b', which is
    // 98.
    EXPECT_EQ(Eval("Host.Store.Bytes():byte(3)"), "98");
    // The doubled backslashes leave the escape \0 for Lua to read, so the string is x, 0, y, 0 and
    // has 4 bytes, the last zero included.
    EXPECT_EQ(Eval("Host.Store.ByteCount('x\\0y\\0')"), "4");
}

}  // namespace
}  // namespace tavimoor::bind::testing
