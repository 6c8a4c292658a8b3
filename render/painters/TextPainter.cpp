// Plain text labels: wrapped at the rectangle's width unless they overflow it, markup read when
// supportRichText.
#include "platform/widgets/Text.h"
#include "render/PainterTable.h"
#include "render/painters/paint_text.h"

namespace render {

namespace {

class TextPainter final : public GraphicPainterFor<platform::Text> {
public:
    void Paint(Frame& f, const platform::Text& text, const Area& area) const override {
        paintLabel(f, text, text.supportRichText, true, area);
    }
};

}  // namespace

void AddTextPainter(PainterTable& table) {
    static const TextPainter painter{};
    table.Add(painter);
}

}  // namespace render
