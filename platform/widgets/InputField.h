#pragma once
// A text input field. A press on it selects it and starts editing (when interactable and not read
// only); typed text (Input::PushText, later the window) is checked against the content type and
// the character limit (in characters, not bytes) and appended; Backspace removes the last
// character. onValueChanged(text) follows every change of the text, onEndEdit(text) the end of
// editing: Submit on a single-line field, Cancel, or the selection moving elsewhere. The text
// label shows the text (password and pin fields show one '*' per character); the placeholder is
// enabled while the text is empty.
#include <string>

#include "platform/widgets/Selectable.h"

namespace platform {

class TextGraphic;

class InputField : public Selectable, public ClickHandler, public TextInputHandler {
public:
    enum class ContentType : int {
        Standard = 0, Autocorrected = 1, IntegerNumber = 2, DecimalNumber = 3, Alphanumeric = 4,
        Name = 5, EmailAddress = 6, Password = 7, Pin = 8
    };
    enum class LineType : int { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };

    std::string_view typeName() const override { return "InputField"; }
    std::shared_ptr<Component> Clone() const override;
    void RemapReferences(const CloneMap& map) override;

    Ref<TextGraphic> textComponent;
    Ref<Graphic> placeholder;
    ContentType contentType = ContentType::Standard;
    LineType lineType = LineType::SingleLine;
    bool readOnly = false;
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    // Cut to the character limit (not checked against the content type: code may set anything).
    void SetText(const std::string& text);
    void SetTextWithoutNotify(const std::string& text);
    // 0: no limit. A negative limit is misuse (std::invalid_argument).
    int characterLimit() const { return characterLimit_; }
    void SetCharacterLimit(int limit);

    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();

    // Whether ch (one UTF-8 character) may be inserted at character position pos of text.
    static bool Accepts(ContentType type, const std::string& text, size_t pos, const std::string& ch);

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerClick(PointerEventData& data) override {}
    void OnSelect() override;
    void OnDeselect() override;
    void OnTextInput(const std::string& text) override;
    void OnKey(int key) override;

protected:
    void OnEnable() override {
        Selectable::OnEnable();
        updateLabel();
    }
    void OnDisable() override;

private:
    void updateLabel();
    void endEdit();

    std::string text_;
    int characterLimit_ = 0;
    bool focused_ = false;
};

// The same field showing its text in a rich text label; a kind of its own for templates.
class RichInputField : public InputField {
public:
    std::string_view typeName() const override { return "RichInputField"; }
    std::shared_ptr<Component> Clone() const override;
};

}  // namespace platform
