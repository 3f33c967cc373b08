/*
 * Holds the interface colours, image URLs, logo flag, application name and current skin behind Qt
 * properties. Every property except resourcePath and skinName has a getter, a setter slot and the
 * change signal named in its NOTIFY clause. A QML binding reads the getter once, then re-reads it
 * only when that signal is emitted. A value stored without its signal therefore stays stale on
 * screen. resourcePath and skinName have no setter, so QML can read and bind to them but never
 * assign them.
 */
#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QObject>
#include <QScopedPointer>
#include <QString>
#include <QUrl>

// Only declared here, so this header needs neither definition. A QScopedPointer may hold an
// incomplete type, but the code that destroys a ThemeObject deletes through these pointers. That
// code must therefore see the full definitions of CCustomImg and ThemeObjectPrivate.
class CCustomImg;
struct ThemeObjectPrivate;

// The user-interface colours, image URLs and application name offered to QML
// as the type "Themes". The skin decides where skin-specific images live.
class ThemeObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString resourcePath READ resourcePath NOTIFY resourcePathChanged)
    Q_PROPERTY(QString skinName READ skinName NOTIFY skinNameChanged)
    Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY backgroundChanged)
    Q_PROPERTY(QColor bgTitleBar READ bgTitleBar WRITE setBgTitleBar NOTIFY bgTitleBarChanged)
    Q_PROPERTY(QColor bgNaviBar READ bgNaviBar WRITE setBgNaviBar NOTIFY bgNaviBarChanged)
    Q_PROPERTY(QColor bgContectView READ bgContectView WRITE setBgContectView NOTIFY bgContectViewChanged)
    Q_PROPERTY(QColor bgPopup READ bgPopup WRITE setBgPopup NOTIFY bgPopupChanged)
    Q_PROPERTY(QColor bgNotification READ bgNotification WRITE setBgNotification NOTIFY bgNotificationChanged)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY textColorChanged)
    Q_PROPERTY(QColor fgInactived READ fgInactived WRITE setFgInactived NOTIFY fgInactivedChanged)
    Q_PROPERTY(QColor fgHighlighted READ fgHighlighted WRITE setFgHighlighted NOTIFY fgHighlightedChanged)
    Q_PROPERTY(QColor textHoverd READ textHoverd WRITE setTextHoverd NOTIFY textHoverdChanged)
    Q_PROPERTY(QColor bgListHeader READ bgListHeader WRITE setBgListHeader NOTIFY bgListHeaderChanged)
    Q_PROPERTY(QColor listHeader READ listHeader WRITE setListHeader NOTIFY listHeaderChanged)
    Q_PROPERTY(QColor bgListItem READ bgListItem WRITE setBgListItem NOTIFY bgListItemChanged)
    Q_PROPERTY(QColor titleSetting READ titleSetting WRITE setTitleSetting NOTIFY titleSettingChanged)
    Q_PROPERTY(QColor textGray READ textGray WRITE setTextGray NOTIFY textGrayChanged)
    Q_PROPERTY(QColor fgError READ fgError WRITE setFgError NOTIFY fgErrorChanged)
    Q_PROPERTY(QColor btnColor READ btnColor WRITE setBtnColor NOTIFY btnColorChanged)
    Q_PROPERTY(QColor bgBtnDown READ bgBtnDown WRITE setBgBtnDown NOTIFY bgBtnDownChanged)
    Q_PROPERTY(QColor bgBtnHoverd READ bgBtnHoverd WRITE setBgBtnHoverd NOTIFY bgBtnHoverdChanged)
    Q_PROPERTY(QColor bgBtn READ bgBtn WRITE setBgBtn NOTIFY bgBtnChanged)
    Q_PROPERTY(QColor bgBtnDownGray READ bgBtnDownGray WRITE setBgBtnDownGray NOTIFY bgBtnDownGrayChanged)
    Q_PROPERTY(QColor bgBtnHoverdGray READ bgBtnHoverdGray WRITE setBgBtnHoverdGray NOTIFY bgBtnHoverdGrayChanged)
    Q_PROPERTY(QColor bgBtnGray READ bgBtnGray WRITE setBgBtnGray NOTIFY bgBtnGrayChanged)
    Q_PROPERTY(QColor bgText READ bgText WRITE setBgText NOTIFY bgTextChanged)
    Q_PROPERTY(QColor dropShadow READ dropShadow WRITE setDropShadow NOTIFY dropShadowChanged)
    Q_PROPERTY(QColor titleBtnColor READ titleBtnColor WRITE setTitleBtnColor NOTIFY titleBtnColorChanged)
    Q_PROPERTY(QColor userHeader READ userHeader WRITE setUserHeader NOTIFY userHeaderChanged)
    Q_PROPERTY(QColor mainWinBorder READ mainWinBorder WRITE setMainWinBorder NOTIFY mainWinBorderChanged)
    Q_PROPERTY(QColor btnColorGray READ btnColorGray WRITE setBtnColorGray NOTIFY btnColorGrayChanged)
    Q_PROPERTY(QColor btnGrayBorder READ btnGrayBorder WRITE setBtnGrayBorder NOTIFY btnGrayBorderChanged)
    Q_PROPERTY(QColor scrollBarColor READ scrollBarColor WRITE setScrollBarColor NOTIFY scrollBarColorChanged)
    Q_PROPERTY(QColor heartColor READ heartColor WRITE setHeartColor NOTIFY heartColorChanged)
    Q_PROPERTY(QColor notHeartColor READ notHeartColor WRITE setNotHeartColor NOTIFY notHeartColorChanged)
    Q_PROPERTY(QColor desktopOptColor READ desktopOptColor WRITE setDesktopOptColor NOTIFY desktopOptColorChanged)
    Q_PROPERTY(QColor linecolor READ linecolor WRITE setLinecolor NOTIFY linecolorChanged)
    Q_PROPERTY(QColor bgTextFiled READ bgTextFiled WRITE setBgTextFiled NOTIFY bgTextFiledChanged)
    Q_PROPERTY(QColor borderTextFiled READ borderTextFiled WRITE setBorderTextFiled NOTIFY borderTextFiledChanged)
    Q_PROPERTY(QColor bgSearch READ bgSearch WRITE setBgSearch NOTIFY bgSearchChanged)
    Q_PROPERTY(QColor iconColor READ iconColor WRITE setIconColor NOTIFY iconColorChanged)
    Q_PROPERTY(QColor checkBoxIndicatorBG READ checkBoxIndicatorBG WRITE setCheckBoxIndicatorBG NOTIFY checkBoxIndicatorBGChanged)
    Q_PROPERTY(QColor checkBoxIndicatorFG READ checkBoxIndicatorFG WRITE setCheckBoxIndicatorFG NOTIFY checkBoxIndicatorFGChanged)
    Q_PROPERTY(QColor checkBoxIndicatorBorder READ checkBoxIndicatorBorder WRITE setCheckBoxIndicatorBorder NOTIFY checkBoxIndicatorBorderChanged)
    Q_PROPERTY(QColor settingIntroTextColor READ settingIntroTextColor WRITE setSettingIntroTextColor NOTIFY settingIntroTextColorChanged)
    Q_PROPERTY(QColor checkBoxIndicatorBGChecked READ checkBoxIndicatorBGChecked WRITE setCheckBoxIndicatorBGChecked NOTIFY checkBoxIndicatorBGCheckedChanged)
    Q_PROPERTY(QColor highlightNavButton READ highlightNavButton WRITE setHighlightNavButton NOTIFY highlightNavButtonChanged)
    Q_PROPERTY(QColor highlightNavButtonBG READ highlightNavButtonBG WRITE setHighlightNavButtonBG NOTIFY highlightNavButtonBGChanged)
    Q_PROPERTY(QColor navButtonIcon READ navButtonIcon WRITE setNavButtonIcon NOTIFY navButtonIconChanged)
    Q_PROPERTY(QColor desktopItemBG READ desktopItemBG WRITE setDesktopItemBG NOTIFY desktopItemBGChanged)
    Q_PROPERTY(QColor aboutTextColor READ aboutTextColor WRITE setAboutTextColor NOTIFY aboutTextColorChanged)
    Q_PROPERTY(QUrl backGroundImg READ backGroundImg WRITE setBackGroundImg NOTIFY backGroundImgChanged)
    Q_PROPERTY(QUrl logoImg READ logoImg WRITE setLogoImg NOTIFY logoImgChanged)
    Q_PROPERTY(bool logoImgIsEmpty READ logoImgIsEmpty WRITE setLogoImgIsEmpty NOTIFY logoImgIsEmptyChanged)
    Q_PROPERTY(QUrl copyRightImg READ copyRightImg WRITE setCopyRightImg NOTIFY copyRightImgChanged)
    Q_PROPERTY(QString appName READ appName WRITE setAppName NOTIFY appNameChanged)

public:
    // Q_ENUM makes these names and their fixed numbers known to the meta-object, so QMetaEnum and
    // QML can refer to Dark, Light and Warm by name. Renumbering changes the integers that
    // skinChanged carries and anything that stores a skin as an int.
    enum Skin { Dark = 0, Light = 1, Warm = 2 };
    Q_ENUM(Skin)

    explicit ThemeObject(QObject *parent = nullptr);
    // Declared out of line so that the QScopedPointer members are destroyed where
    // ThemeObjectPrivate and CCustomImg are complete types. An inline or defaulted destructor in
    // this header would delete incomplete types.
    ~ThemeObject() override;

    // Not exposed as a property and not Q_INVOKABLE, so QML cannot bind to the skin directly. C++
    // code follows it through skinChanged.
    Skin skin() const;
    QString skinName() const;
    // Read-only to QML because its Q_PROPERTY has no WRITE. Bindings on it update only when
    // resourcePathChanged is emitted.
    QString resourcePath() const;

    // Each getter returns by value and is what the property system calls whenever a binding reads
    // the property. It is called again only after the NOTIFY signal paired with that property.
    QColor background() const;
    QColor bgTitleBar() const;
    QColor bgNaviBar() const;
    QColor bgContectView() const;
    QColor bgPopup() const;
    QColor bgNotification() const;
    QColor textColor() const;
    QColor fgInactived() const;
    QColor fgHighlighted() const;
    QColor textHoverd() const;
    QColor bgListHeader() const;
    QColor listHeader() const;
    QColor bgListItem() const;
    QColor titleSetting() const;
    QColor textGray() const;
    QColor fgError() const;
    QColor btnColor() const;
    QColor bgBtnDown() const;
    QColor bgBtnHoverd() const;
    QColor bgBtn() const;
    QColor bgBtnDownGray() const;
    QColor bgBtnHoverdGray() const;
    QColor bgBtnGray() const;
    QColor bgText() const;
    QColor dropShadow() const;
    QColor titleBtnColor() const;
    QColor userHeader() const;
    QColor mainWinBorder() const;
    QColor btnColorGray() const;
    QColor btnGrayBorder() const;
    QColor scrollBarColor() const;
    QColor heartColor() const;
    QColor notHeartColor() const;
    QColor desktopOptColor() const;
    QColor linecolor() const;
    QColor bgTextFiled() const;
    QColor borderTextFiled() const;
    QColor bgSearch() const;
    QColor iconColor() const;
    QColor checkBoxIndicatorBG() const;
    QColor checkBoxIndicatorFG() const;
    QColor checkBoxIndicatorBorder() const;
    QColor settingIntroTextColor() const;
    QColor checkBoxIndicatorBGChecked() const;
    QColor highlightNavButton() const;
    QColor highlightNavButtonBG() const;
    QColor navButtonIcon() const;
    QColor desktopItemBG() const;
    QColor aboutTextColor() const;
    QUrl backGroundImg() const;
    QUrl logoImg() const;
    // A separate stored flag with its own setter and signal. A binding on it re-runs on
    // logoImgIsEmptyChanged, not on logoImgChanged, even though the two are related by name.
    bool logoImgIsEmpty() const;
    QUrl copyRightImg() const;
    QString appName() const;

    // Callable from QML as a method. When it is called inside a binding, any properties it reads
    // in C++ are not tracked, so the binding does not re-run when they change. It re-runs only for
    // notifying properties the binding itself reads.
    Q_INVOKABLE QString resourceFilepath(const QString &image) const;

signals:
    // moc matches each NOTIFY clause to one of these signals by exact name. Renaming a signal
    // without changing its Q_PROPERTY line breaks the build, while the parameter names here carry
    // no meaning.
    void resourcePathChanged(const QString &path);
    // No property uses this as its NOTIFY signal, so no binding depends on it. It reaches only
    // explicit connections. Its Skin argument can be passed through queued connections and QML
    // handlers because of Q_ENUM.
    void skinChanged(ThemeObject::Skin skin);
    void skinNameChanged(const QString &skinName);
    void backgroundChanged(const QColor &background);
    void bgTitleBarChanged(const QColor &bgTitleBar);
    void bgNaviBarChanged(const QColor &bgNaviBar);
    void bgContectViewChanged(const QColor &bgContectView);
    void bgPopupChanged(const QColor &bgPopup);
    void bgNotificationChanged(const QColor &bgNotification);
    void textHoverdChanged(const QColor &textHoverd);
    void listHeaderChanged(const QColor &listHeader);
    void titleSettingChanged(const QColor &titleSetting);
    void textGrayChanged(const QColor &textGray);
    void btnColorChanged(const QColor &btnColor);
    void bgBtnDownChanged(const QColor &bgBtnDown);
    void bgBtnHoverdChanged(const QColor &bgBtnHoverd);
    void bgBtnChanged(const QColor &bgBtn);
    void bgBtnDownGrayChanged(const QColor &bgBtnDownGray);
    void bgBtnHoverdGrayChanged(const QColor &bgBtnHoverdGray);
    void bgBtnGrayChanged(const QColor &bgBtnGray);
    void bgTextChanged(const QColor &bgText);
    void bgListHeaderChanged(const QColor &bgListHeader);
    void bgListItemChanged(const QColor &bgListItem);
    void textColorChanged(const QColor &textColor);
    void fgInactivedChanged(const QColor &textColor);
    void fgErrorChanged(const QColor &color);
    void dropShadowChanged(const QColor &color);
    void fgHighlightedChanged(const QColor &color);
    void titleBtnColorChanged(const QColor &color);
    void userHeaderChanged(const QColor &color);
    void mainWinBorderChanged(const QColor &color);
    void btnColorGrayChanged(const QColor &color);
    void btnGrayBorderChanged(const QColor &color);
    void scrollBarColorChanged(const QColor &color);
    void heartColorChanged(const QColor &color);
    void notHeartColorChanged(const QColor &color);
    void desktopOptColorChanged(const QColor &color);
    void linecolorChanged(const QColor &color);
    void bgTextFiledChanged(const QColor &color);
    void borderTextFiledChanged(const QColor &color);
    void bgSearchChanged(const QColor &color);
    void iconColorChanged(const QColor &color);
    void checkBoxIndicatorBGChanged(const QColor &color);
    void checkBoxIndicatorFGChanged(const QColor &color);
    void checkBoxIndicatorBorderChanged(const QColor &color);
    void settingIntroTextColorChanged(const QColor &color);
    void checkBoxIndicatorBGCheckedChanged(const QColor &color);
    void highlightNavButtonChanged(const QColor &color);
    void highlightNavButtonBGChanged(const QColor &color);
    void navButtonIconChanged(const QColor &color);
    void desktopItemBGChanged(const QColor &color);
    void aboutTextColorChanged(const QColor &color);
    void backGroundImgChanged(const QUrl &url);
    void logoImgChanged(const QUrl &url);
    // Carries the new flag, matching the bool type of logoImgIsEmpty. A NOTIFY signal may pass the
    // new value or nothing at all.
    void logoImgIsEmptyChanged(bool stutas);
    void copyRightImgChanged(const QUrl &url);
    void appNameChanged(const QString &appName);

public slots:
    // A QML assignment such as "Themes.background = ..." calls the function named in WRITE.
    // Because these are also slots, they can be connected directly to other objects' signals.
    void setBackground(const QColor &background);
    void setBgTitleBar(const QColor &bgTitleBar);
    void setBgNaviBar(const QColor &bgNaviBar);
    void setBgContectView(const QColor &bgContectView);
    void setBgPopup(const QColor &bgPopup);
    void setBgNotification(const QColor &bgNotification);
    void setTextHoverd(const QColor &textHoverd);
    void setListHeader(const QColor &listHeader);
    void setTitleSetting(const QColor &titleSetting);
    void setTextGray(const QColor &textGray);
    void setBtnColor(const QColor &btnColor);
    void setBgBtnDown(const QColor &bgBtnDown);
    void setBgBtnHoverd(const QColor &bgBtnHoverd);
    void setBgBtn(const QColor &bgBtn);
    void setBgBtnDownGray(const QColor &bgBtnDownGray);
    void setBgBtnHoverdGray(const QColor &bgBtnHoverdGray);
    void setBgBtnGray(const QColor &bgBtnGray);
    void setBgText(const QColor &bgText);
    void setBgListHeader(const QColor &bgListHeader);
    void setBgListItem(const QColor &bgListItem);
    void setTextColor(const QColor &textColor);
    void setFgInactived(const QColor &fgInactived);
    void setFgHighlighted(const QColor &fgHighlighted);
    void setFgError(const QColor &fgError);
    void setDropShadow(const QColor &dropShadow);
    void setTitleBtnColor(const QColor &color);
    void setUserHeader(const QColor &color);
    void setMainWinBorder(const QColor &color);
    void setBtnColorGray(const QColor &color);
    void setBtnGrayBorder(const QColor &color);
    void setScrollBarColor(const QColor &color);
    void setHeartColor(const QColor &color);
    void setNotHeartColor(const QColor &color);
    void setDesktopOptColor(const QColor &color);
    void setLinecolor(const QColor &color);
    void setBgTextFiled(const QColor &color);
    void setBorderTextFiled(const QColor &color);
    void setBgSearch(const QColor &color);
    void setIconColor(const QColor &iconColor);
    void setCheckBoxIndicatorFG(const QColor &value);
    void setCheckBoxIndicatorBG(const QColor &value);
    void setCheckBoxIndicatorBorder(const QColor &checkBoxIndicatorBorder);
    void setSettingIntroTextColor(const QColor &settingIntroTextColor);
    void setCheckBoxIndicatorBGChecked(const QColor &checkBoxIndicatorBGChecked);
    void setHighlightNavButton(const QColor &value);
    void setHighlightNavButtonBG(const QColor &value);
    void setNavButtonIcon(const QColor &navButtonIcon);
    void setDesktopItemBG(const QColor &desktopItemBG);
    void setAboutTextColor(const QColor &aboutTextColor);
    void setBackGroundImg(const QUrl &url);
    void setLogoImg(const QUrl &url);
    // Changes only the flag and its signal. Setting logoImg does not go through this setter.
    void setLogoImgIsEmpty(bool stutas);
    void setCopyRightImg(const QUrl &url);
    // The one writable string property. A binding showing the name refreshes only when
    // appNameChanged is emitted.
    void setAppName(const QString &appName);

private:
    // T is deduced from both the member and the value, so the two must have exactly the same type.
    // Passing a string literal for a QString member, or a Qt::GlobalColor for a QColor member,
    // makes deduction fail unless the caller converts first. Signal is deduced separately, so one
    // template serves every property type. As a member template, it can only be called where its
    // definition is visible.
    template<typename T, typename Signal>
    void assign(T &member, const T &value, Signal changed);

    // Owned through QScopedPointer and deleted with the object. This also makes the member
    // non-copyable, which matches QObject's own ban on copying.
    QScopedPointer<ThemeObjectPrivate> d;
    // Keyed by int, so a Skin value converts implicitly when used as a key. QHash::value returns
    // an empty QByteArray for a key that is absent.
    QHash<int, QByteArray> m_skinNames;
    // Members are destroyed in reverse order of declaration. This one goes first, then
    // m_skinNames, then d. Reordering these declarations changes which object is still alive while
    // another is being deleted.
    QScopedPointer<CCustomImg> m_customImages;
};
