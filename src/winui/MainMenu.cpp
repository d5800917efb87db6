/*
 * Builds a menu from description rows and answers for it: which items a shortcut clicks, which
 * item a command id means, and how the owner-drawn items are measured, drawn and found by letter.
 * The constructor makes one MenuItem per row, owned by items_, and stores its address in the
 * system menu, from where Measure and Draw take it back. barItems_ and the items' own lists follow
 * the order of the system menu, which lets MenuChar answer with an index. Measure and Draw must
 * use the same font and margins, or texts would not fit their space.
 */
#include "MainMenu.h"

#include <cstring>

#include "../base/Error.h"
#include "FormText.h"

namespace winui {

namespace {

FontHandle CreateMenuFont() {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (!::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        // The call fails for a structure size the system does not know, so the second try ends
        // after lfMessageFont. If that fails too, the zeroed LOGFONT still yields a default font.
        metrics.cbSize = offsetof(NONCLIENTMETRICSA, lfMessageFont) + sizeof(LOGFONTA);  // systems before Vista
        ::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
    }
    // The system's menu font, in a character set that has the captions' letters.
    if (const BYTE charset = FormTextCharset(); charset != DEFAULT_CHARSET) metrics.lfMenuFont.lfCharSet = charset;
    return FontHandle(::CreateFontIndirectA(&metrics.lfMenuFont));
}

// The letter after a single '&' in a caption, or 0.
wchar_t AcceleratorOf(const Wide& caption) {
    // Stopping one short keeps a trailing '&' from being read as a prefix. A doubled '&' is a
    // literal one and is skipped whole: "A && &B" gives B.
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != L'&') continue;
        if (caption[i + 1] != L'&') return caption[i + 1];
        ++i;
    }
    return 0;
}

// The letters compared as the user means them, whatever the code page.
wchar_t UpperCase(wchar_t c) {
    wchar_t text[2] = {c, 0};
    ::CharUpperBuffW(text, 1);
    return text[0];
}

struct MenuMetrics {
    int textHeight;
    int charWidth;
    int gutter() const { return textHeight * 2; }
};

MenuMetrics MetricsOf(HDC dc) {
    TEXTMETRICA tm{};
    ::GetTextMetricsA(dc, &tm);
    return {static_cast<int>(tm.tmHeight), static_cast<int>(tm.tmAveCharWidth)};
}

// The colour the system fills the menu bar with.
int BarColour() {
    BOOL flat = FALSE;
    ::SystemParametersInfoA(SPI_GETFLATMENU, 0, &flat, 0);
    // If the query fails, flat stays FALSE and the classic menu colour is used.
    return flat ? COLOR_MENUBAR : COLOR_MENU;
}

SIZE TextSize(HDC dc, const Wide& text) {
    RECT r{0, 0, 0, 0};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_CALCRECT);
    return {r.right - r.left, r.bottom - r.top};
}

}  // namespace

ShortCut ShortCutOfKey(const MSG& message) {
    // The low byte holds the virtual key; the modifier flags are added outside it, so masking with
    // 0xFF gives the key back.
    ShortCut shortcut = static_cast<ShortCut>(message.wParam & 0xFF);
    if (::GetKeyState(VK_SHIFT) < 0) shortcut |= kShift;
    if (::GetKeyState(VK_CONTROL) < 0) shortcut |= kCtrl;
    // Not the message's Alt bit: with Ctrl held too (or AltGr, which is
    // Ctrl+Alt) the key comes as WM_KEYDOWN, whose Alt bit is always clear.
    if (::GetKeyState(VK_MENU) < 0) shortcut |= kAlt;
    return shortcut;
}

std::string ShortCutText(ShortCut shortcut) {
    const UINT key = shortcut & 0xFF;
    if (key == 0) return {};
    std::string text;
    if (shortcut & kShift) text += "Shift+";
    if (shortcut & kCtrl) text += "Ctrl+";
    if (shortcut & kAlt) text += "Alt+";
    // The virtual key codes of letters and digits equal their ASCII codes.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
        text += static_cast<char>(key);
    } else if (key >= VK_F1 && key <= VK_F24) {
        // F5, for example, lies 4 above VK_F1, and 4 + 1 gives "F5".
        text += "F" + std::to_string(key - VK_F1 + 1);
    } else {
        // The name is looked up by scan code, expected from bit 16 upwards, hence the shift. If
        // there is no name, the zeroed buffer adds nothing.
        char name[64] = {};
        ::GetKeyNameTextA(static_cast<LONG>(::MapVirtualKeyA(key, MAPVK_VK_TO_VSC) << 16), name, sizeof name);
        text += name;
    }
    return text;
}

MainMenu::MainMenu(std::span<const MenuItemSpec> rows) : bar_(::CreateMenu()), font_(CreateMenuFont()) {
    if (!bar_) throw base::Error("cannot create a menu");
    // The bar beyond its last item is the system's to paint; it must be the
    // colour the items are drawn on, or the bar shows two. Windows takes the
    // background asked for here, Wine keeps its own, which BarColour names.
    MENUINFO barInfo{};
    barInfo.cbSize = sizeof barInfo;
    barInfo.fMask = MIM_BACKGROUND;
    barInfo.hbrBack = ::GetSysColorBrush(BarColour());
    ::SetMenuInfo(bar_.get(), &barInfo);
    // WM_COMMAND brings an id back in 16 bits, so the count of rows must stay within that.
    UINT nextId = 1;
    for (const MenuItemSpec& row : rows) {
        // A parent's row must come before its children's: Item finds only items already made and
        // throws for any other name.
        MenuItem* parent = row.parent ? &Item(row.parent) : nullptr;
        auto item = std::make_unique<MenuItem>(row, parent, nextId++);

        HMENU container = bar_.get();
        if (parent) {
            // The popup is made with the first child, so an item without children stays a plain
            // command.
            if (!parent->SubMenu()) {
                parent->SetSubMenu(::CreatePopupMenu());
                MENUITEMINFOW info{};
                info.cbSize = sizeof info;
                info.fMask = MIIM_SUBMENU;
                info.hSubMenu = parent->SubMenu();
                ::SetMenuItemInfoW(parent->Parent() ? parent->Parent()->SubMenu() : bar_.get(), parent->Id(), FALSE,
                                   &info);
            }
            container = parent->SubMenu();
            parent->AddItem(item.get());
        } else {
            barItems_.push_back(item.get());
        }

        Wide caption = FormText(row.caption);
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA | MIIM_STRING;
        info.fType = MFT_OWNERDRAW | (item->IsSeparator() ? MFT_SEPARATOR : 0);
        info.wID = item->Id();
        // This address stays good while items_ grows, because the vector moves only the owning
        // pointers, not the items.
        info.dwItemData = reinterpret_cast<ULONG_PTR>(item.get());
        info.dwTypeData = caption.data();
        ::InsertMenuItemW(container, ::GetMenuItemCount(container), TRUE, &info);
        items_.push_back(std::move(item));
    }
}

MenuItem& MainMenu::Item(const char* name) {
    for (auto& item : items_) {
        if (item->Name() == name) return *item;
    }
    throw base::DescriptionError(std::string("no menu item ") + name);
}

// Depth first, an item before its children; with a shortcut given twice, the first in menu order
// wins.
MenuItem* MainMenu::Find(const std::vector<MenuItem*>& items, ShortCut shortcut) {
    for (MenuItem* item : items) {
        if (item->ShortCutKey() == shortcut) return item;
        if (MenuItem* found = Find(item->Items(), shortcut)) return found;
    }
    return nullptr;
}

std::optional<MainMenu::ShortCutMatch> MainMenu::ItemsClickedBy(ShortCut shortcut) const {
    // Key 0 stands for no shortcut and would otherwise match the first item that has none.
    if ((shortcut & 0xFF) == 0) return std::nullopt;
    MenuItem* found = Find(barItems_, shortcut);
    if (!found) return std::nullopt;

    ShortCutMatch match;  // the bar item first, the found item last
    for (MenuItem* item = found; item; item = item->Parent()) {
        // An empty match differs from nullopt: the shortcut is known but clicks nothing, and the
        // caller still uses up the key.
        if (!item->Enabled()) return ShortCutMatch{};
        // The walk goes upwards, so each parent is put in front: for Save under File the list ends
        // as File, Save.
        match.clicks.insert(match.clicks.begin(), item);
    }
    return match;
}

MenuItem* MainMenu::ItemOfCommand(UINT id) const {
    for (const auto& item : items_) {
        // Ids are unique, so the search ends here even when the item is disabled, and nullptr is
        // returned for it.
        if (item->Id() == id) return item->Enabled() ? item.get() : nullptr;
    }
    return nullptr;
}

void MainMenu::Measure(HWND window, MEASUREITEMSTRUCT& measure) const {
    const auto* item = reinterpret_cast<const MenuItem*>(measure.itemData);
    // The message brings no device context, so the window's own is used, with the font Draw will
    // select.
    WindowDC dc(window);
    SelectedObject selected(dc.get(), font_.get());
    const MenuMetrics m = MetricsOf(dc.get());
    if (item->IsSeparator()) {
        measure.itemWidth = 1;
        measure.itemHeight = m.textHeight / 2 + 1;
        return;
    }
    const SIZE caption = TextSize(dc.get(), FormText(item->Caption()));
    if (item->IsOnBar()) {
        measure.itemWidth = caption.cx + 2 * m.charWidth;
        measure.itemHeight = m.textHeight + m.textHeight / 3;
        return;
    }
    const std::string keys = ShortCutText(item->ShortCutKey());
    const int keysWidth = keys.empty() ? 0 : 4 * m.charWidth + TextSize(dc.get(), WideText(keys, CP_ACP)).cx;
    // With text height 15, character width 6, caption 60 and keys 40 wide: 30 + 6 + 60 + (24 + 40)
    // + 12 = 172. The 24 is the gap that keeps caption and keys apart.
    measure.itemWidth = m.gutter() + m.charWidth + caption.cx + keysWidth + 2 * m.charWidth;
    measure.itemHeight = m.textHeight + m.textHeight / 2;
}

void MainMenu::Draw(const DRAWITEMSTRUCT& draw) const {
    const auto* item = reinterpret_cast<const MenuItem*>(draw.itemData);
    HDC dc = draw.hDC;
    SelectedObject selected(dc, font_.get());
    const MenuMetrics m = MetricsOf(dc);
    RECT r = draw.rcItem;
    const bool highlighted = (draw.itemState & (ODS_SELECTED | ODS_HOTLIGHT)) != 0;
    const bool grayed = (draw.itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;

    const int face = item->IsOnBar() ? BarColour() : COLOR_MENU;
    ::FillRect(dc, &r, ::GetSysColorBrush(highlighted && !grayed ? COLOR_HIGHLIGHT : face));
    // A highlighted item gets no gutter, so the highlight runs across its full width.
    if (!item->IsOnBar() && !highlighted) {
        RECT gutter{r.left, r.top, r.left + m.gutter(), r.bottom};
        ::FillRect(dc, &gutter, ::GetSysColorBrush(COLOR_BTNFACE));
    }
    if (item->IsSeparator()) {
        RECT line{r.left + m.gutter() + m.charWidth, (r.top + r.bottom) / 2, r.right - m.charWidth, 0};
        line.bottom = line.top + 1;
        ::FillRect(dc, &line, ::GetSysColorBrush(COLOR_BTNSHADOW));
        return;
    }

    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(grayed ? COLOR_GRAYTEXT : highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    // The system asks for hidden underlines until the keyboard is used; DT_HIDEPREFIX drops the
    // underline but still takes out the '&'.
    const UINT accel = (draw.itemState & ODS_NOACCEL) ? DT_HIDEPREFIX : 0;
    const Wide caption = FormText(item->Caption());
    if (item->IsOnBar()) {
        ::DrawTextW(dc, caption.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER | accel);
        return;
    }
    RECT text = r;
    // The insets match those in Measure. Caption and keys share this rectangle, one aligned left,
    // the other right.
    text.left += m.gutter() + m.charWidth;
    text.right -= 2 * m.charWidth;
    ::DrawTextW(dc, caption.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | accel);
    const Wide keys = WideText(ShortCutText(item->ShortCutKey()), CP_ACP);
    if (!keys.empty()) ::DrawTextW(dc, keys.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
}

LRESULT MainMenu::MenuChar(wchar_t key, HMENU menu) const {
    const std::vector<MenuItem*>* items = nullptr;
    if (menu == bar_.get()) {
        items = &barItems_;
    } else {
        for (const auto& item : items_) {
            if (item->SubMenu() == menu) items = &item->Items();
        }
    }
    if (!items) return MAKELRESULT(0, MNC_IGNORE);
    const wchar_t wanted = UpperCase(key);
    for (std::size_t i = 0; i < items->size(); ++i) {
        const wchar_t accelerator = AcceleratorOf(FormText((*items)[i]->Caption()));
        // The low word is the zero-based position, not the id, and the first matching item is
        // executed. An item without a letter gives 0 and is passed over.
        if (accelerator && UpperCase(accelerator) == wanted) return MAKELRESULT(i, MNC_EXECUTE);
    }
    return MAKELRESULT(0, MNC_IGNORE);
}

}  // namespace winui
