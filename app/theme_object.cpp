/*
 * Holds the window's theme: colors, image URLs and an application name, each a QML property with a
 * getter and a change signal. The values live in a private part that starts with fixed defaults.
 * Setters go through one template that writes and signals only on a real change; the empty-logo
 * flag is the exception. The skin number picks a lowercase name, which forms the paths of resource
 * images.
 */
#include "theme_object.h"

#include "custom_img.h"

// Holds every theme value; each ThemeObject makes one, and its getters and setters touch only
// these fields.
struct ThemeObjectPrivate
{
    // skin() casts this back to the Skin enum; it starts at Dark.
    int skin = ThemeObject::Dark;
    QColor background;
    QColor bgTitleBar;
    QColor bgNaviBar;
    QColor highlightNavButton;
    QColor highlightNavButtonBG;
    QColor navButtonIcon;
    QColor bgContectView;
    QColor bgPopup;
    QColor bgNotification;
    QColor textColor;
    QColor fgInactived;
    QColor fgHighlighted;
    QColor textHoverd;
    QColor bgListHeader;
    QColor listHeader;
    QColor bgListItem;
    QColor titleSetting;
    QColor textGray;
    QColor fgError;
    QColor btnColor;
    QColor bgBtnDown;
    QColor bgBtnHoverd;
    QColor bgBtn;
    QColor bgBtnDownGray;
    QColor bgBtnHoverdGray;
    QColor bgBtnGray;
    QColor btnColorGray;
    QColor btnGrayBorder;
    QColor bgText;
    QColor dropShadow;
    QColor titleBtnColor;
    QColor userHeader;
    QColor mainWinBorder;
    QColor scrollBarColor;
    QColor heartColor;
    QColor notHeartColor;
    QColor desktopOptColor;
    QColor linecolor;
    QColor bgTextFiled;
    QColor borderTextFiled;
    QColor bgSearch;
    QColor iconColor;
    QColor checkBoxIndicatorBorder;
    QColor checkBoxIndicatorBG;
    QColor checkBoxIndicatorFG;
    QColor checkBoxIndicatorBGChecked;
    QColor settingIntroTextColor;
    QColor desktopItemBG;
    QColor aboutTextColor;
    // The image URLs start empty and the name null; the constructors leave them so, and only their
    // setters fill them.
    QUrl backGroundImg;
    QUrl logoImg;
    // Starts true, matching the empty logo URL; setLogoImg leaves it alone, so callers must change
    // the two together.
    bool logoImgIsEmpty = true;
    QUrl copyRightImg;
    QString appName;

    // The default colors, all in "#rrggbb" form. Several roles share a value at first (textHoverd,
    // fgHighlighted and bgBtn, for one), but each is its own field, so setting one leaves the
    // others.
    ThemeObjectPrivate()
    {
        background.setNamedColor(QStringLiteral("#ffffff"));
        bgTitleBar.setNamedColor(QStringLiteral("#18171c"));
        bgNaviBar.setNamedColor(QStringLiteral("#c4daf6"));
        highlightNavButton.setNamedColor(QStringLiteral("#44a8f8"));
        highlightNavButtonBG.setNamedColor(QStringLiteral("#283647"));
        navButtonIcon.setNamedColor(QStringLiteral("#ffffff"));
        bgContectView.setNamedColor(QStringLiteral("#f2f3f7"));
        bgPopup.setNamedColor(QStringLiteral("#31353e"));
        bgNotification.setNamedColor(QStringLiteral("#000000"));
        textColor.setNamedColor(QStringLiteral("#1b1d23"));
        fgInactived.setNamedColor(QStringLiteral("#999ea2"));
        fgHighlighted.setNamedColor(QStringLiteral("#33a5cf"));
        textHoverd.setNamedColor(QStringLiteral("#33a5cf"));
        bgListHeader.setNamedColor(QStringLiteral("#25262d"));
        listHeader.setNamedColor(QStringLiteral("#1b1d23"));
        bgListItem.setNamedColor(QStringLiteral("#1c1d22"));
        titleSetting.setNamedColor(QStringLiteral("#8b919f"));
        textGray.setNamedColor(QStringLiteral("#8b919f"));
        fgError.setNamedColor(QStringLiteral("#f6422f"));
        btnColor.setNamedColor(QStringLiteral("#ffffff"));
        bgBtnDown.setNamedColor(QStringLiteral("#0062ff"));
        bgBtnHoverd.setNamedColor(QStringLiteral("#5CB7D9"));
        bgBtn.setNamedColor(QStringLiteral("#33a5cf"));
        bgBtnDownGray.setNamedColor(QStringLiteral("#ccedf1"));
        bgBtnHoverdGray.setNamedColor(QStringLiteral("#dcedf1"));
        bgBtnGray.setNamedColor(QStringLiteral("#ecedf1"));
        btnColorGray.setNamedColor(QStringLiteral("#1b1d23"));
        btnGrayBorder.setNamedColor(QStringLiteral("#54676e"));
        bgText.setNamedColor(QStringLiteral("#0d0c0f"));
        dropShadow.setNamedColor(QStringLiteral("#cccccc"));
        titleBtnColor.setNamedColor(QStringLiteral("#595959"));
        userHeader.setNamedColor(QStringLiteral("#999ea2"));
        mainWinBorder.setNamedColor(QStringLiteral("#000000"));
        scrollBarColor.setNamedColor(QStringLiteral("#c9cbd4"));
        heartColor.setNamedColor(QStringLiteral("#c51010"));
        notHeartColor.setNamedColor(QStringLiteral("#8b919f"));
        desktopOptColor.setNamedColor(QStringLiteral("#999ea2"));
        linecolor.setNamedColor(QStringLiteral("#e1e1e2"));
        bgTextFiled.setNamedColor(QStringLiteral("#ffffff"));
        borderTextFiled.setNamedColor(QStringLiteral("#cccccc"));
        bgSearch.setNamedColor(QStringLiteral("#0d0c0f"));
        iconColor.setNamedColor(QStringLiteral("#54676e"));
        checkBoxIndicatorBorder.setNamedColor(QStringLiteral("#0d0c0f"));
        checkBoxIndicatorBG.setNamedColor(QStringLiteral("#0d0c0f"));
        checkBoxIndicatorFG.setNamedColor(QStringLiteral("#ffffff"));
        checkBoxIndicatorBGChecked.setNamedColor(QStringLiteral("#2d7fff"));
        settingIntroTextColor.setNamedColor(QStringLiteral("#747474"));
        desktopItemBG.setNamedColor(QStringLiteral("#31353e"));
        aboutTextColor.setNamedColor(QStringLiteral("#595959"));
    }
};

// Makes the private part with its defaults and one CCustomImg; no image URL is looked up here.
ThemeObject::ThemeObject(QObject *parent)
    : QObject(parent)
    , d(new ThemeObjectPrivate)
    , m_customImages(new CCustomImg)
{
    // Names are stored lowercase, so Dark maps to "dark"; resource paths are built from these
    // names.
    m_skinNames.insert(Dark, QByteArrayLiteral("Dark").toLower());
    m_skinNames.insert(Light, QByteArrayLiteral("Light").toLower());
    m_skinNames.insert(Warm, QByteArrayLiteral("Warm").toLower());
}

// Defaulted here, where ThemeObjectPrivate is a complete type.
ThemeObject::~ThemeObject() = default;

ThemeObject::Skin ThemeObject::skin() const
{
    return static_cast<Skin>(d->skin);
}

QString ThemeObject::skinName() const
{
    // A skin number with no entry gives an empty name.
    return QString::fromLatin1(m_skinNames.value(d->skin));
}

QString ThemeObject::resourcePath() const
{
    // With skin Dark this gives "qrc:/images/dark/"; an empty name would give "qrc:/images//".
    return QStringLiteral("qrc:/images/%1/").arg(skinName());
}

QString ThemeObject::resourceFilepath(const QString &image) const
{
    // One arg() call fills both places in a single pass, so an image name holding "%1" is kept as
    // it is; Dark and "logo.png" give "qrc:/images/dark/logo.png".
    return QStringLiteral("qrc:/images/%1/%2").arg(skinName(), image);
}

template<typename T, typename Signal>
void ThemeObject::assign(T &member, const T &value, Signal changed)
{
    // A write of the current value returns here silently, so a binding fed by the change signal is
    // not run again for nothing.
    if (member == value)
        return;
    member = value;
    // Calls the signal through the member pointer and passes the new value, which every signal
    // named by the setters takes.
    emit(this->*changed)(value);
}

// Every getter from here on returns a copy of its field in the private part and does nothing else;
// in this file, only the setters below change those fields.
QColor ThemeObject::background() const
{
    return d->background;
}

QColor ThemeObject::bgTitleBar() const
{
    return d->bgTitleBar;
}

QColor ThemeObject::bgNaviBar() const
{
    return d->bgNaviBar;
}

QColor ThemeObject::bgContectView() const
{
    return d->bgContectView;
}

QColor ThemeObject::bgPopup() const
{
    return d->bgPopup;
}

QColor ThemeObject::bgNotification() const
{
    return d->bgNotification;
}

QColor ThemeObject::textColor() const
{
    return d->textColor;
}

QColor ThemeObject::fgInactived() const
{
    return d->fgInactived;
}

QColor ThemeObject::fgHighlighted() const
{
    return d->fgHighlighted;
}

QColor ThemeObject::textHoverd() const
{
    return d->textHoverd;
}

QColor ThemeObject::bgListHeader() const
{
    return d->bgListHeader;
}

QColor ThemeObject::listHeader() const
{
    return d->listHeader;
}

QColor ThemeObject::bgListItem() const
{
    return d->bgListItem;
}

QColor ThemeObject::titleSetting() const
{
    return d->titleSetting;
}

QColor ThemeObject::textGray() const
{
    return d->textGray;
}

QColor ThemeObject::fgError() const
{
    return d->fgError;
}

QColor ThemeObject::btnColor() const
{
    return d->btnColor;
}

QColor ThemeObject::bgBtnDown() const
{
    return d->bgBtnDown;
}

QColor ThemeObject::bgBtnHoverd() const
{
    return d->bgBtnHoverd;
}

QColor ThemeObject::bgBtn() const
{
    return d->bgBtn;
}

QColor ThemeObject::bgBtnDownGray() const
{
    return d->bgBtnDownGray;
}

QColor ThemeObject::bgBtnHoverdGray() const
{
    return d->bgBtnHoverdGray;
}

QColor ThemeObject::bgBtnGray() const
{
    return d->bgBtnGray;
}

QColor ThemeObject::bgText() const
{
    return d->bgText;
}

QColor ThemeObject::dropShadow() const
{
    return d->dropShadow;
}

QColor ThemeObject::titleBtnColor() const
{
    return d->titleBtnColor;
}

QColor ThemeObject::userHeader() const
{
    return d->userHeader;
}

QColor ThemeObject::mainWinBorder() const
{
    return d->mainWinBorder;
}

QColor ThemeObject::btnColorGray() const
{
    return d->btnColorGray;
}

QColor ThemeObject::btnGrayBorder() const
{
    return d->btnGrayBorder;
}

QColor ThemeObject::scrollBarColor() const
{
    return d->scrollBarColor;
}

QColor ThemeObject::heartColor() const
{
    return d->heartColor;
}

QColor ThemeObject::notHeartColor() const
{
    return d->notHeartColor;
}

QColor ThemeObject::desktopOptColor() const
{
    return d->desktopOptColor;
}

QColor ThemeObject::linecolor() const
{
    return d->linecolor;
}

QColor ThemeObject::bgTextFiled() const
{
    return d->bgTextFiled;
}

QColor ThemeObject::borderTextFiled() const
{
    return d->borderTextFiled;
}

QColor ThemeObject::bgSearch() const
{
    return d->bgSearch;
}

QColor ThemeObject::iconColor() const
{
    return d->iconColor;
}

QColor ThemeObject::checkBoxIndicatorBG() const
{
    return d->checkBoxIndicatorBG;
}

QColor ThemeObject::checkBoxIndicatorFG() const
{
    return d->checkBoxIndicatorFG;
}

QColor ThemeObject::checkBoxIndicatorBorder() const
{
    return d->checkBoxIndicatorBorder;
}

QColor ThemeObject::settingIntroTextColor() const
{
    return d->settingIntroTextColor;
}

QColor ThemeObject::checkBoxIndicatorBGChecked() const
{
    return d->checkBoxIndicatorBGChecked;
}

QColor ThemeObject::highlightNavButton() const
{
    return d->highlightNavButton;
}

QColor ThemeObject::highlightNavButtonBG() const
{
    return d->highlightNavButtonBG;
}

QColor ThemeObject::navButtonIcon() const
{
    return d->navButtonIcon;
}

QColor ThemeObject::desktopItemBG() const
{
    return d->desktopItemBG;
}

QColor ThemeObject::aboutTextColor() const
{
    return d->aboutTextColor;
}

// Returns the URL as it was set; nothing here checks that the file exists.
QUrl ThemeObject::backGroundImg() const
{
    return d->backGroundImg;
}

QUrl ThemeObject::logoImg() const
{
    return d->logoImg;
}

// Reports the stored flag, not whether logoImg is empty; the two can differ.
bool ThemeObject::logoImgIsEmpty() const
{
    return d->logoImgIsEmpty;
}

QUrl ThemeObject::copyRightImg() const
{
    return d->copyRightImg;
}

QString ThemeObject::appName() const
{
    return d->appName;
}

// Every setter from here on except setLogoImgIsEmpty hands its field, the new value and its signal
// to assign(). A color is stored as given: an invalid QColor counts as a value, and because two
// invalid colors compare equal, writing it again sends no second signal.
void ThemeObject::setBackground(const QColor &background)
{
    assign(d->background, background, &ThemeObject::backgroundChanged);
}

void ThemeObject::setBgTitleBar(const QColor &bgTitleBar)
{
    assign(d->bgTitleBar, bgTitleBar, &ThemeObject::bgTitleBarChanged);
}

void ThemeObject::setBgNaviBar(const QColor &bgNaviBar)
{
    assign(d->bgNaviBar, bgNaviBar, &ThemeObject::bgNaviBarChanged);
}

void ThemeObject::setBgContectView(const QColor &bgContectView)
{
    assign(d->bgContectView, bgContectView, &ThemeObject::bgContectViewChanged);
}

void ThemeObject::setBgPopup(const QColor &bgPopup)
{
    assign(d->bgPopup, bgPopup, &ThemeObject::bgPopupChanged);
}

void ThemeObject::setBgNotification(const QColor &bgNotification)
{
    assign(d->bgNotification, bgNotification, &ThemeObject::bgNotificationChanged);
}

void ThemeObject::setTextHoverd(const QColor &textHoverd)
{
    assign(d->textHoverd, textHoverd, &ThemeObject::textHoverdChanged);
}

void ThemeObject::setListHeader(const QColor &listHeader)
{
    assign(d->listHeader, listHeader, &ThemeObject::listHeaderChanged);
}

void ThemeObject::setTitleSetting(const QColor &titleSetting)
{
    assign(d->titleSetting, titleSetting, &ThemeObject::titleSettingChanged);
}

void ThemeObject::setTextGray(const QColor &textGray)
{
    assign(d->textGray, textGray, &ThemeObject::textGrayChanged);
}

void ThemeObject::setBtnColor(const QColor &btnColor)
{
    assign(d->btnColor, btnColor, &ThemeObject::btnColorChanged);
}

void ThemeObject::setBgBtnDown(const QColor &bgBtnDown)
{
    assign(d->bgBtnDown, bgBtnDown, &ThemeObject::bgBtnDownChanged);
}

void ThemeObject::setBgBtnHoverd(const QColor &bgBtnHoverd)
{
    assign(d->bgBtnHoverd, bgBtnHoverd, &ThemeObject::bgBtnHoverdChanged);
}

void ThemeObject::setBgBtn(const QColor &bgBtn)
{
    assign(d->bgBtn, bgBtn, &ThemeObject::bgBtnChanged);
}

void ThemeObject::setBgBtnDownGray(const QColor &bgBtnDownGray)
{
    assign(d->bgBtnDownGray, bgBtnDownGray, &ThemeObject::bgBtnDownGrayChanged);
}

void ThemeObject::setBgBtnHoverdGray(const QColor &bgBtnHoverdGray)
{
    assign(d->bgBtnHoverdGray, bgBtnHoverdGray, &ThemeObject::bgBtnHoverdGrayChanged);
}

void ThemeObject::setBgBtnGray(const QColor &bgBtnGray)
{
    assign(d->bgBtnGray, bgBtnGray, &ThemeObject::bgBtnGrayChanged);
}

void ThemeObject::setBgText(const QColor &bgText)
{
    assign(d->bgText, bgText, &ThemeObject::bgTextChanged);
}

void ThemeObject::setBgListHeader(const QColor &bgListHeader)
{
    assign(d->bgListHeader, bgListHeader, &ThemeObject::bgListHeaderChanged);
}

void ThemeObject::setBgListItem(const QColor &bgListItem)
{
    assign(d->bgListItem, bgListItem, &ThemeObject::bgListItemChanged);
}

void ThemeObject::setTextColor(const QColor &textColor)
{
    assign(d->textColor, textColor, &ThemeObject::textColorChanged);
}

void ThemeObject::setFgInactived(const QColor &fgInactived)
{
    assign(d->fgInactived, fgInactived, &ThemeObject::fgInactivedChanged);
}

void ThemeObject::setFgHighlighted(const QColor &fgHighlighted)
{
    assign(d->fgHighlighted, fgHighlighted, &ThemeObject::fgHighlightedChanged);
}

void ThemeObject::setFgError(const QColor &fgError)
{
    assign(d->fgError, fgError, &ThemeObject::fgErrorChanged);
}

void ThemeObject::setDropShadow(const QColor &dropShadow)
{
    assign(d->dropShadow, dropShadow, &ThemeObject::dropShadowChanged);
}

void ThemeObject::setTitleBtnColor(const QColor &color)
{
    assign(d->titleBtnColor, color, &ThemeObject::titleBtnColorChanged);
}

void ThemeObject::setUserHeader(const QColor &color)
{
    assign(d->userHeader, color, &ThemeObject::userHeaderChanged);
}

void ThemeObject::setMainWinBorder(const QColor &color)
{
    assign(d->mainWinBorder, color, &ThemeObject::mainWinBorderChanged);
}

void ThemeObject::setBtnColorGray(const QColor &color)
{
    assign(d->btnColorGray, color, &ThemeObject::btnColorGrayChanged);
}

void ThemeObject::setBtnGrayBorder(const QColor &color)
{
    assign(d->btnGrayBorder, color, &ThemeObject::btnGrayBorderChanged);
}

void ThemeObject::setScrollBarColor(const QColor &color)
{
    assign(d->scrollBarColor, color, &ThemeObject::scrollBarColorChanged);
}

void ThemeObject::setHeartColor(const QColor &color)
{
    assign(d->heartColor, color, &ThemeObject::heartColorChanged);
}

void ThemeObject::setNotHeartColor(const QColor &color)
{
    assign(d->notHeartColor, color, &ThemeObject::notHeartColorChanged);
}

void ThemeObject::setDesktopOptColor(const QColor &color)
{
    assign(d->desktopOptColor, color, &ThemeObject::desktopOptColorChanged);
}

void ThemeObject::setLinecolor(const QColor &color)
{
    assign(d->linecolor, color, &ThemeObject::linecolorChanged);
}

void ThemeObject::setBgTextFiled(const QColor &color)
{
    assign(d->bgTextFiled, color, &ThemeObject::bgTextFiledChanged);
}

void ThemeObject::setBorderTextFiled(const QColor &color)
{
    assign(d->borderTextFiled, color, &ThemeObject::borderTextFiledChanged);
}

void ThemeObject::setBgSearch(const QColor &color)
{
    assign(d->bgSearch, color, &ThemeObject::bgSearchChanged);
}

void ThemeObject::setIconColor(const QColor &iconColor)
{
    assign(d->iconColor, iconColor, &ThemeObject::iconColorChanged);
}

void ThemeObject::setCheckBoxIndicatorFG(const QColor &value)
{
    assign(d->checkBoxIndicatorFG, value, &ThemeObject::checkBoxIndicatorFGChanged);
}

void ThemeObject::setCheckBoxIndicatorBG(const QColor &value)
{
    assign(d->checkBoxIndicatorBG, value, &ThemeObject::checkBoxIndicatorBGChanged);
}

void ThemeObject::setCheckBoxIndicatorBorder(const QColor &checkBoxIndicatorBorder)
{
    assign(d->checkBoxIndicatorBorder, checkBoxIndicatorBorder, &ThemeObject::checkBoxIndicatorBorderChanged);
}

void ThemeObject::setSettingIntroTextColor(const QColor &settingIntroTextColor)
{
    assign(d->settingIntroTextColor, settingIntroTextColor, &ThemeObject::settingIntroTextColorChanged);
}

void ThemeObject::setCheckBoxIndicatorBGChecked(const QColor &checkBoxIndicatorBGChecked)
{
    assign(d->checkBoxIndicatorBGChecked, checkBoxIndicatorBGChecked, &ThemeObject::checkBoxIndicatorBGCheckedChanged);
}

void ThemeObject::setHighlightNavButton(const QColor &value)
{
    assign(d->highlightNavButton, value, &ThemeObject::highlightNavButtonChanged);
}

void ThemeObject::setHighlightNavButtonBG(const QColor &value)
{
    assign(d->highlightNavButtonBG, value, &ThemeObject::highlightNavButtonBGChanged);
}

void ThemeObject::setNavButtonIcon(const QColor &navButtonIcon)
{
    assign(d->navButtonIcon, navButtonIcon, &ThemeObject::navButtonIconChanged);
}

void ThemeObject::setDesktopItemBG(const QColor &desktopItemBG)
{
    assign(d->desktopItemBG, desktopItemBG, &ThemeObject::desktopItemBGChanged);
}

void ThemeObject::setAboutTextColor(const QColor &aboutTextColor)
{
    assign(d->aboutTextColor, aboutTextColor, &ThemeObject::aboutTextColorChanged);
}

// An empty QUrl is stored like any other value, and writing one over an empty URL sends no signal.
void ThemeObject::setBackGroundImg(const QUrl &url)
{
    assign(d->backGroundImg, url, &ThemeObject::backGroundImgChanged);
}

void ThemeObject::setLogoImg(const QUrl &url)
{
    // Sends only logoImgChanged; logoImgIsEmptyChanged stays silent until its own setter is
    // called.
    assign(d->logoImg, url, &ThemeObject::logoImgChanged);
}

// Unlike the other setters, every write is announced, also of the current value.
void ThemeObject::setLogoImgIsEmpty(bool stutas)
{
    // The field is written before the signal, so a slot that reads logoImgIsEmpty() sees the new
    // value.
    d->logoImgIsEmpty = stutas;
    emit logoImgIsEmptyChanged(stutas);
}

void ThemeObject::setCopyRightImg(const QUrl &url)
{
    // As with the other image setters, the file is not looked for; the URL is only compared and
    // stored.
    assign(d->copyRightImg, url, &ThemeObject::copyRightImgChanged);
}

void ThemeObject::setAppName(const QString &appName)
{
    // A null and an empty QString compare equal, so setting an empty text while the name is still
    // null keeps it null and sends no signal.
    assign(d->appName, appName, &ThemeObject::appNameChanged);
}
