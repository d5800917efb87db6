// An owner-drawn menu bar with drop-downs, accelerators and shortcuts.
// Every item keeps its caption as its menu string as well, so screen readers
// and automation tools can read the menu.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "WindowHandles.h"

namespace winui {

// A shortcut is a virtual key plus these modifier bits.
using ShortCut = WORD;
inline constexpr ShortCut kShift = 0x2000;
inline constexpr ShortCut kCtrl = 0x4000;
inline constexpr ShortCut kAlt = 0x8000;

// The shortcut of a key message, with the modifiers held at that moment.
ShortCut ShortCutOfKey(const MSG& message);
// As a drop-down shows it: "F1", "Ctrl+A", "Shift+Alt+F5"; empty for none.
std::string ShortCutText(ShortCut shortcut);

// One row of a menu description; the items are listed in menu order. The
// captions are in the descriptions' code page (FormText.h).
struct MenuItemSpec {
    const char* name;
    const char* parent;  // nullptr for an item of the menu bar
    const char* caption; // "-" for a separator line
    ShortCut shortcut = 0;
};

// For the static_asserts beside a description table.
constexpr bool RowIsNamed(const MenuItemSpec& row, std::string_view name) { return row.name == name; }

class MenuItem {
public:
    MenuItem(const MenuItemSpec& row, MenuItem* parent, UINT id)
        : name_(row.name), caption_(row.caption), shortcut_(row.shortcut), parent_(parent), id_(id) {}

    const std::string& Name() const { return name_; }
    const std::string& Caption() const { return caption_; }
    ShortCut ShortCutKey() const { return shortcut_; }
    MenuItem* Parent() const { return parent_; }
    UINT Id() const { return id_; }
    bool IsSeparator() const { return caption_ == "-"; }
    bool IsOnBar() const { return parent_ == nullptr; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    const std::vector<MenuItem*>& Items() const { return items_; }
    void AddItem(MenuItem* item) { items_.push_back(item); }
    HMENU SubMenu() const { return subMenu_; }
    void SetSubMenu(HMENU menu) { subMenu_ = menu; }

    std::function<void()> OnClick;

private:
    std::string name_;
    std::string caption_;
    ShortCut shortcut_;
    MenuItem* parent_;
    UINT id_;
    bool enabled_ = true;
    std::vector<MenuItem*> items_;
    HMENU subMenu_ = nullptr;
};

class MainMenu {
public:
    explicit MainMenu(std::span<const MenuItemSpec> items);
    MainMenu(const MainMenu&) = delete;
    MainMenu& operator=(const MainMenu&) = delete;

    HMENU Handle() const { return bar_.get(); }
    MenuItem& Item(const char* name);
    // The item of a description row, by its place in the description.
    MenuItem& At(std::size_t row) const { return *items_.at(row); }
    const std::vector<MenuItem*>& BarItems() const { return barItems_; }

    // The items a shortcut clicks, parents first: it is compared with every
    // item, depth-first in menu order, and the first that has it wins. When
    // that item or a parent is disabled the key is used up but clicks
    // nothing. No answer when no item has the shortcut.
    struct ShortCutMatch {
        std::vector<MenuItem*> clicks;
    };
    std::optional<ShortCutMatch> ItemsClickedBy(ShortCut shortcut) const;
    // The item a WM_COMMAND of a drop-down clicks; nullptr when it is
    // disabled or the id is none of ours.
    MenuItem* ItemOfCommand(UINT id) const;

    // The owner-drawing messages, from the form's window procedure.
    void Measure(HWND window, MEASUREITEMSTRUCT& measure) const;
    void Draw(const DRAWITEMSTRUCT& draw) const;
    // The key of WM_MENUCHAR, a Unicode character.
    LRESULT MenuChar(wchar_t key, HMENU menu) const;

private:
    static MenuItem* Find(const std::vector<MenuItem*>& items, ShortCut shortcut);

    std::vector<std::unique_ptr<MenuItem>> items_;
    std::vector<MenuItem*> barItems_;
    MenuHandle bar_;
    FontHandle font_;
};

}  // namespace winui
