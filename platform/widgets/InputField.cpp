/*
 * Edits a text field: typed characters and keys change the stored text, and the label and
 * placeholder are refreshed from it. Typing and Backspace build a new string and hand it to
 * SetText, which cuts it to the limit, updates the label and notifies listeners only on a real
 * change. Typing and keys count only while the field is focused, a state entered by a press or
 * selection and left through endEdit or by disabling.
 */
#include "platform/widgets/InputField.h"

#include <cctype>
#include <stdexcept>
#include <vector>

#include "platform/widgets/Input.h"
#include "platform/widgets/TextGraphic.h"
#include "platform/widgets/UiMath.h"
#include "platform/world/CloneMap.h"

namespace platform {

namespace {

// The text cut into UTF-8 characters (a malformed byte counts as one character).
std::vector<std::string> characters(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The leading byte tells the length: 0xC3 shifted right by 5 is 6, so it starts a two-byte
        // character. A stray continuation byte matches no pattern and counts as 1.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A sequence broken off at the end of the string is split into single bytes.
        if (i + n > s.size()) n = 1;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

// Cuts at whole characters, so a multi-byte one is never split; a limit of 0 or less returns the
// text as is.
std::string cut(const std::string& s, int limit) {
    if (limit <= 0) return s;
    std::vector<std::string> chars = characters(s);
    if (static_cast<int>(chars.size()) <= limit) return s;
    std::string out;
    for (int i = 0; i < limit; ++i) out += chars[static_cast<size_t>(i)];
    return out;
}

}  // namespace

std::shared_ptr<Component> InputField::Clone() const {
    auto f = std::make_shared<InputField>(*this);
    // Without this a copy of a field being edited would count as focused without ever having been
    // activated.
    f->focused_ = false;
    return f;
}

std::shared_ptr<Component> RichInputField::Clone() const {
    auto f = std::make_shared<RichInputField>(*this);
    return f;
}

// Makes a cloned field write to the label and placeholder that the map gives for the original's.
void InputField::RemapReferences(const CloneMap& map) {
    Selectable::RemapReferences(map);
    textComponent = detail::RefOf(map(textComponent.get()));
    placeholder = detail::RefOf(map(placeholder.get()));
}

bool InputField::Accepts(ContentType type, const std::string& text, size_t pos, const std::string& ch) {
    // Multi-byte characters pass only in types not bound to ASCII: an accented letter is fine in
    // Name but not in Alphanumeric.
    if (ch.size() != 1) return type == ContentType::Standard || type == ContentType::Autocorrected ||
                                type == ContentType::Password || type == ContentType::Name;
    const char c = ch[0];
    const bool digit = c >= '0' && c <= '9';
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    switch (type) {
        case ContentType::Standard:
        case ContentType::Autocorrected:
        // The cast keeps bytes from 0x80 up from comparing as negative where char is signed.
        case ContentType::Password: return static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t';
        case ContentType::Pin: return digit;
        // A single minus, at the front only: "-5" can be typed, "5-" cannot.
        case ContentType::IntegerNumber: return digit || (c == '-' && pos == 0 && text.find('-') == std::string::npos);
        case ContentType::DecimalNumber:
            return digit || (c == '-' && pos == 0 && text.find('-') == std::string::npos) ||
                   (c == '.' && text.find('.') == std::string::npos);
        case ContentType::Alphanumeric: return digit || alpha;
        case ContentType::Name: return alpha || c == ' ' || c == '\'' || c == '-';
        case ContentType::EmailAddress:
            return digit || alpha || std::string_view("!#$%&'*+-/=?^_`{|}~.@").find(c) != std::string_view::npos;
    }
    return false;
}

void InputField::SetTextWithoutNotify(const std::string& text) {
    text_ = cut(text, characterLimit_);
    updateLabel();
}

void InputField::SetText(const std::string& text) {
    const std::string before = text_;
    SetTextWithoutNotify(text);
    // Compared after the cut, so with a limit of 3, setting "abcd" over "abc" raises no event.
    if (text_ != before) onValueChanged.Invoke(text_);
}

void InputField::SetCharacterLimit(int limit) {
    if (limit < 0) throw std::invalid_argument("InputField: characterLimit must not be negative");
    characterLimit_ = limit;
    // Applies the new limit to the present text: going from 0 to 3 turns "hello" into "hel" and
    // notifies listeners.
    SetText(text_);
}

void InputField::updateLabel() {
    if (TextGraphic* t = textComponent.get()) {
        if (contentType == ContentType::Password || contentType == ContentType::Pin)
            t->text = std::string(characters(text_).size(), '*');
        else
            t->text = text_;
    }
    if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty());
}

void InputField::ActivateInputField() {
    if (!isActiveAndEnabled() || !IsInteractable() || readOnly) return;
    focused_ = true;
}

void InputField::DeactivateInputField() {
    // The check keeps onEndEdit from firing again when a field is deselected after Submit has
    // already ended the editing.
    if (focused_) endEdit();
}

void InputField::endEdit() {
    // Cleared before the event, so a listener that calls DeactivateInputField does not come back
    // here.
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    ActivateInputField();  // a field still selected after Submit starts editing again
}

void InputField::OnSelect() {
    Selectable::OnSelect();
    ActivateInputField();
}

void InputField::OnDeselect() {
    Selectable::OnDeselect();
    DeactivateInputField();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    // Set directly rather than through endEdit, so this step raises no onEndEdit.
    focused_ = false;
}

// Collects the accepted characters first, so listeners hear of one change however much was typed.
// With "12" in an IntegerNumber field, typing "3a4" gives "1234" and a single event.
void InputField::OnTextInput(const std::string& typed) {
    if (!focused_ || readOnly) return;
    std::string next = text_;
    size_t count = characters(next).size();
    for (const std::string& ch : characters(typed)) {
        // Rejected characters do not use up the limit; once it is reached the rest of the input is
        // dropped.
        if (characterLimit_ > 0 && static_cast<int>(count) >= characterLimit_) break;
        if (ch == "\n" || ch == "\r") {
            // In a newline field "\r" still fails Accepts, so "\r\n" adds at most one line break.
            if (lineType != LineType::MultiLineNewline) continue;
        }
        if (!Accepts(contentType, next, count, ch)) continue;
        next += ch;
        ++count;
    }
    SetText(next);
}

void InputField::OnKey(int key) {
    if (!focused_) return;
    switch (static_cast<InputKey>(key)) {
        case InputKey::Backspace: {
            // The empty check also keeps pop_back below valid.
            if (readOnly || text_.empty()) return;
            std::vector<std::string> chars = characters(text_);
            chars.pop_back();
            std::string next;
            for (const auto& c : chars) next += c;
            SetText(next);
            break;
        }
        case InputKey::Submit:
            // Going through OnTextInput makes the line break obey the limit, the content type and
            // readOnly.
            if (lineType == LineType::MultiLineNewline) OnTextInput("\n");
            else endEdit();
            break;
        case InputKey::Cancel: endEdit(); break;
    }
}

}  // namespace platform
