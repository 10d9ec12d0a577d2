#pragma once
// The controls of a dialog window as its controller sees them: each a narrow
// interface over the window system's widget, found by its name in the layout.
// Texts are UTF-8 and plain (never markup).

#include "platform/graphics/Color.h"
#include "platform/ui/UiTypes.h"

#include <optional>
#include <string>

namespace platform {

class ITextField {
public:
    virtual ~ITextField() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& p_str) = 0;
    // The field takes no more than p_nCharacters characters: typing stops
    // there, a longer paste or text set is cut to it.
    virtual void SetMaxLength(int p_nCharacters) = 0;
    // Gives the field the keyboard focus, its text selected.
    virtual void Focus() = 0;
    virtual bool HasFocus() const = 0;
    // The screen point just below the field's bottom-left corner.
    virtual SScreenPoint BottomLeftOnScreen() const = 0;
};

class ILabel {
public:
    virtual ~ILabel() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& p_str) = 0;
};

class IComboBox {
public:
    virtual ~IComboBox() = default;
    virtual int Count() const = 0;
    virtual std::string ItemText(int p_i) const = 0;
    virtual void AddItem(const std::string& p_str) = 0;
    virtual void InsertItem(int p_i, const std::string& p_str) = 0;
    virtual void RemoveItem(int p_i) = 0;
    // Makes item p_i the current one: its text becomes the combo's text.
    virtual void SelectItem(int p_i) = 0;
    // The text in the combo's edit field.
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& p_str) = 0;
    // Takes the keyboard focus with its text selected: what is typed next
    // replaces it.
    virtual void Focus() = 0;
};

// A table's columns in display order.
class ITableColumns {
public:
    virtual ~ITableColumns() = default;
    virtual int Count() const = 0;
    virtual std::string Identifier(int p_i) const = 0;
    virtual int Width(int p_i) const = 0;
    virtual void SetWidth(int p_i, int p_nWidth) = 0;
    // Moves the column at display position p_iFrom to p_iTo.
    virtual void Move(int p_iFrom, int p_iTo) = 0;
};

class IProgressIndicator {
public:
    virtual ~IProgressIndicator() = default;
    // Indeterminate: an animated bar without a value.
    virtual void SetIndeterminate(bool p_b) = 0;
    virtual bool IsIndeterminate() const = 0;
    // 0 to 100.
    virtual void SetValue(double p_d) = 0;
    virtual double Value() const = 0;
};

class IButton {
public:
    virtual ~IButton() = default;
    virtual void SetHidden(bool p_b) = 0;
    virtual bool IsHidden() const = 0;
    virtual void SetEnabled(bool p_b) = 0;
    virtual bool IsEnabled() const = 0;
    // Check boxes: on or off. Setting either leaves the mixed state.
    virtual bool IsChecked() const = 0;
    virtual void SetChecked(bool p_b) = 0;
    // Check boxes that stand for many values: the mixed state, neither on
    // nor off. Once put there, the user's clicks may bring the box back to it.
    virtual bool IsMixed() const = 0;
    virtual void SetMixed() = 0;
};

// A pop-up button or a matrix of radio buttons: items with a title and a
// tag, at most one of them selected. The items are the controller's.
class IChoice {
public:
    virtual ~IChoice() = default;
    virtual void RemoveAllItems() = 0;
    virtual void AddItem(const std::string& p_strTitle, int p_nTag) = 0;
    virtual int Count() const = 0;
    virtual std::string ItemTitle(int p_i) const = 0;
    virtual int ItemTag(int p_i) const = 0;
    // -1 when nothing is selected.
    virtual int SelectedIndex() const = 0;
    virtual void SelectIndex(int p_i) = 0;
};

// A colour well: shows a colour with its transparency and lets the user
// pick another in the colour chooser. The colour set comes back unchanged
// until the user confirms one there; Cancel changes nothing.
class IColorWell {
public:
    virtual ~IColorWell() = default;
    virtual CColor Color() const = 0;
    // Shows the colour; the well counts as not picked again.
    virtual void SetColor(const CColor& p_color) = 0;
    // The user confirmed a colour in the chooser since the last SetColor,
    // whatever it is (the same colour, or a clear one, too).
    virtual bool Picked() const = 0;
};

// What every colour well does around its chooser, the window system's and
// the tests' alike.
class CColorWellBase : public IColorWell {
public:
    CColor Color() const override { return m_color; }
    void SetColor(const CColor& p_color) override;
    bool Picked() const override { return m_bPicked; }
    // The colour the chooser opens with: the well's, made opaque when the
    // well is clear (alpha 0: no colour, or "don't change"). The chooser
    // keeps its alpha when the user clicks or types a colour, so a clear
    // start would turn every pick into an invisible colour.
    CColor ChooserStart() const;

protected:
    // The chooser closed: with the colour the user confirmed, or with none
    // for Cancel.
    void ChooserEnded(const std::optional<CColor>& p_color);
    // Draws the well's colour anew.
    virtual void ShowColor() {}

private:
    CColor m_color;
    bool m_bPicked = false;
};

class ITextView {
public:
    virtual ~ITextView() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& p_str) = 0;
    virtual void AppendText(const std::string& p_str) = 0;
    // The control-content font at the size in points.
    virtual void SetControlFont(double p_dSize) = 0;
};

}  // namespace platform
