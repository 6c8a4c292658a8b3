// The painter table: a class's painter is its own or its nearest painted base's, however the
// painters were added.
#include "render/PainterTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/scene/Renderer.h"
#include "platform/widgets/GroupAlpha.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Text.h"

namespace {

using namespace platform;
using render::PainterTable;

// Kinds a game module might add on top of the platform's.
class Badge : public Image {};
// Two steps below Image and given no painter of its own, so the search has to stop at Badge and
// not go on to Image.
class GoldBadge : public Badge {};
class Tree : public SpriteRenderer {};

// The empty Paint is enough because the tests compare painter addresses and draw nothing. T is the
// class the painter is registered for, so one template gives a distinct painter at each level of
// the hierarchy.
template <class T>
struct NoGraphic : render::GraphicPainterFor<T> {
    void Paint(render::Frame&, const T&, const render::Area&) const override {}
};
// Registered for Renderer itself, so Tree can reach it only by way of its bases.
struct NoRenderer : render::RendererPainterFor<Renderer> {
    void Paint(render::Frame&, const render::CanvasSpace&, const Renderer&) const override {}
};

TEST(PainterTableTest, AClassGetsItsOwnPainterOrItsNearestBasesInWhateverOrderTheyWereAdded) {
    const NoGraphic<Graphic> graphic{};
    const NoGraphic<Image> image{};
    const NoGraphic<Badge> badge{};
    const NoRenderer renderer{};
    std::array<std::function<void(PainterTable&)>, 4> adds = {
        [&](PainterTable& t) { t.Add(graphic); },
        [&](PainterTable& t) { t.Add(image); },
        [&](PainterTable& t) { t.Add(badge); },
        [&](PainterTable& t) { t.Add(renderer); },
    };
    // What For must return for a component of this kind, by address; nullptr means that neither
    // the class nor a base has a painter of that sort.
    struct Case {
        const char* what;
        std::shared_ptr<Component> component;
        const render::GraphicPainter* graphic;
        const render::RendererPainter* renderer;
    };
    const Case cases[] = {
        {"Graphic", std::make_shared<Graphic>(), &graphic, nullptr},
        {"MaskableGraphic, below Graphic", std::make_shared<MaskableGraphic>(), &graphic, nullptr},
        {"Text, painted as a Graphic here", std::make_shared<Text>(), &graphic, nullptr},
        {"Image", std::make_shared<Image>(), &image, nullptr},
        {"Badge, an Image", std::make_shared<Badge>(), &badge, nullptr},
        {"GoldBadge, a Badge", std::make_shared<GoldBadge>(), &badge, nullptr},
        {"Tree, a SpriteRenderer", std::make_shared<Tree>(), nullptr, &renderer},
        {"GroupAlpha, nothing painted", std::make_shared<GroupAlpha>(), nullptr, nullptr},
    };
    // next_permutation stops after the last sorted order, so starting from the smallest one makes
    // the loop run through all 24.
    std::array<int, 4> order = {0, 1, 2, 3};
    do {
        // A fresh table for each order, so that no answer kept from the previous order can hide a
        // wrong one.
        PainterTable table;
        std::string added;
        for (int i : order) {
            adds[i](table);
            added += std::to_string(i);
        }
        for (const Case& c : cases) {
            // Twice: the second answer is the one kept for the class.
            for (int pass = 0; pass < 2; ++pass) {
                const PainterTable::Painters p = table.For(*c.component);
                EXPECT_EQ(p.graphic, c.graphic) << c.what << ", added in the order " << added;
                EXPECT_EQ(p.renderer, c.renderer) << c.what << ", added in the order " << added;
            }
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(PainterTableTest, APainterAddedLaterReplacesOrRefinesWhatWasFoundBefore) {
    const NoGraphic<Image> image{}, otherImage{};
    const NoGraphic<Badge> badge{};
    PainterTable table;
    table.Add(image);
    Badge b;
    Image i;
    // This lookup is also a needed step: it makes the table answer for Badge before Badge has a
    // painter, so the next check fails if that earlier answer outlives the Add.
    ASSERT_EQ(table.For(b).graphic, &image) << "a Badge draws as an Image while it has no painter";
    table.Add(badge);
    EXPECT_EQ(table.For(b).graphic, &badge) << "a painter for the class itself, added after the class was seen";
    // Replacing the base's painter must not disturb Badge, which by now has its own; the last
    // check asks for it again.
    table.Add(otherImage);
    EXPECT_EQ(table.For(i).graphic, &otherImage) << "adding a class's painter again replaces it";
    EXPECT_EQ(table.For(b).graphic, &badge);
}

}  // namespace
