// Registration on first use: a lazy group registers nothing until a script or a value needs one of
// its names, and then scripts see what an eager registration would have given them.
#include "LuaFixture.h"

#include <memory>

namespace tavimoor::bind::testing {
namespace {

struct Animal {
    // The virtual destructor makes the type polymorphic, so a Cat held as shared_ptr<Animal> can
    // be recognised at run time.
    virtual ~Animal() = default;
    std::string Sound() const { return "..."; }
    static int Count() { return 7; }
};

struct Cat : Animal {
    enum class Mood { Calm = 0, Happy = 2 };
    std::string Purr() const { return "prrr"; }
};

struct Dog : Animal {};

// The overloads a call matches: the first candidate registered wins.
std::string SayNumber(const Cat&, double) { return "number"; }
// Would also fit Say(1), and more exactly, but its group is added after the one with SayNumber, so
// it loses.
std::string SayInteger(const Cat&, int) { return "integer"; }

void RegisterAnimals(Module& host) {
    host.Class<Animal>("Animal").Function("Sound", &Animal::Sound).StaticFunction("Count", &Animal::Count);
}

// One group may register a type together with types nested in it; both names here start with the
// root "Cat".
void RegisterCats(Module& host) {
    host.Class<Cat>("Cat").Base<Animal>().Function("Purr", &Cat::Purr).Function("Say", &SayNumber);
    host.Enum<Cat::Mood>("Cat.eMood", {{"Calm", Cat::Mood::Calm}, {"Happy", Cat::Mood::Happy}});
}

// A second group for the same root. It must add to what RegisterCats declared, not replace it:
// both Say overloads stay, next to Legs.
void RegisterMoreCats(Module& host) { host.Class<Cat>("Cat").Function("Say", &SayInteger).Constant("Legs", 4); }

void RegisterDogs(Module& host) { host.Class<Dog>("Dog").Base<Animal>().Constructor<>(); }

class LazyTest : public LuaTest {
protected:
    LazyTest() {
        // RegisterCats has to come before RegisterMoreCats, since the order of the groups decides
        // the order of the overloads of Say.
        host->Lazily(&RegisterAnimals).Lazily(&RegisterCats).Lazily(&RegisterMoreCats).Lazily(&RegisterDogs);
    }

    // Whether `name` is under Host without asking for it.
    bool Registered(const char* name) { return Eval(std::string("rawget(Host, '") + name + "') ~= nil") == "true"; }
};

TEST_F(LazyTest, NothingIsRegisteredBeforeItIsNeeded) {
    // Vector3 belongs to none of the groups above, so the types that the Host root brings itself
    // are checked for laziness too.
    for (const char* name : {"Animal", "Cat", "Dog", "Vector3"}) EXPECT_FALSE(Registered(name)) << name;
    // An ordinary read triggers the registration, whereas Registered uses rawget and so leaves the
    // state as it is.
    EXPECT_EQ(Eval("Host.Dog ~= nil"), "true");
    EXPECT_TRUE(Registered("Dog"));
    EXPECT_TRUE(Registered("Animal")) << "a base registers with the type that names it";
    EXPECT_FALSE(Registered("Cat"));
    EXPECT_EQ(Eval("Host.Nothing"), "nil");
}

TEST_F(LazyTest, AValueThatCrossesFirstHasItsMostDerivedTypeAndItsBases) {
    // No script has read Host.Cat yet, and the static type is Animal, so pushing the value must
    // itself find Cat and register it with its base.
    PushShared(L, std::shared_ptr<Animal>(std::make_shared<Cat>()));
    lua_setglobal(L, "c");
    EXPECT_EQ(Eval("c:Purr()"), "prrr");
    EXPECT_EQ(Eval("c:Sound()"), "...");
    EXPECT_EQ(Eval("tostring(c):match('^Cat:') ~= nil"), "true");
    EXPECT_TRUE(Registered("Cat"));
    EXPECT_FALSE(Registered("Dog"));
}

TEST_F(LazyTest, AReadRegistersTheWholeRootInTheOrderOfItsGroups) {
    EXPECT_EQ(Eval("Host.Cat.eMood.Happy"), "2") << "nested types come with their root";
    EXPECT_EQ(Eval("Host.Cat.Count()"), "7") << "statics of a base registered by another group";
    EXPECT_EQ(Eval("Host.Cat.Legs"), "4");
    // The 1 passed to Say below suits both overloads, so the answer "number" can come only from
    // the order of registration.
    PushShared(L, std::make_shared<Cat>());
    lua_setglobal(L, "c");
    EXPECT_EQ(Eval("c:Say(1)"), "number") << "overloads keep the order their groups were added in";
    EXPECT_EQ(Run("c.Purr = 1"), "cannot assign to method Cat.Purr");
}

TEST_F(LazyTest, PairsAndAssignmentsSeeWhatEagerRegistrationWouldHaveMade) {
    // The name is assigned while its group is still pending; the group must not overwrite the
    // script's value later, which the read and the walk below check.
    EXPECT_EQ(Run("Host.Dog = 'mine'"), "");
    EXPECT_EQ(Eval("Host.Dog"), "mine") << "a script's assignment replaces the type, as it would eagerly";
    // Walking Host has to register what is pending, or Animal and Cat would be absent. The names
    // are sorted because pairs gives no fixed order, and joining the first four keeps later names
    // out of the comparison.
    EXPECT_EQ(Eval("(function() local n = {} for k in pairs(Host) do n[#n + 1] = k end table.sort(n) "
                   "return table.concat(n, ' ', 1, 4) end)()"),
              "Animal Bounds Cat Color");
    EXPECT_TRUE(Registered("Cat"));
    EXPECT_EQ(Eval("Host.Cat.Legs"), "4");
}

TEST_F(LazyTest, AGroupForARootAlreadyUnderHostTakesEffectAtOnce) {
    // This read brings Cat under Host, which sets up the case: no later first use of the root
    // would be left to trigger the group added next.
    EXPECT_EQ(Eval("Host.Cat.Legs"), "4");
    host->Lazily([](Module& h) { h.Class<Cat>("Cat").Constant("Tails", 1); });
    EXPECT_EQ(Eval("Host.Cat.Tails"), "1");
    host->Class<Dog>("Dog").Constant("Legs", 4);
    EXPECT_EQ(Eval("Host.Dog.Legs"), "4") << "an eager declaration after a lazy one";
    // The eager declaration above has no constructor, so this call works only if RegisterDogs ran
    // as well.
    EXPECT_EQ(Eval("Host.Dog() ~= nil"), "true") << "the lazy group registered first";
}

TEST_F(LazyTest, RegisterPendingRegistersEverything) {
    // Takes the Lua state and not the module, and does not wait for a script to ask for any name.
    Module::RegisterPending(L);
    for (const char* name : {"Animal", "Cat", "Dog", "Vector3"}) EXPECT_TRUE(Registered(name)) << name;
    EXPECT_EQ(Eval("Host.Cat.Legs"), "4");
}

}  // namespace
}  // namespace tavimoor::bind::testing
