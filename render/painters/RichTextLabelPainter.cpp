// Rich text labels: markup always read, wrapped at the rectangle's width when enableWordWrapping.
#include "platform/widgets/RichTextLabel.h"
#include "render/PainterTable.h"
#include "render/painters/paint_text.h"

namespace render {

namespace {

class RichTextLabelPainter final : public GraphicPainterFor<platform::RichTextLabel> {
public:
    void Paint(Frame& f, const platform::RichTextLabel& label, const Area& area) const override {
        paintLabel(f, label, true, label.enableWordWrapping, area);
    }
};

}  // namespace

void AddRichTextLabelPainter(PainterTable& table) {
    static const RichTextLabelPainter painter{};
    table.Add(painter);
}

}  // namespace render
