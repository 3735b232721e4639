#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

class QLabel;
class RotatingImageView;
namespace qh {
class ImageView;
}

// Covers a page's content while its data loads; after a failure a tap
// loads again. The messages are drawn in the logo pictures.
class QSResetView : public QWidget
{
    Q_OBJECT
public:
    using ReloadBlock = std::function<void(const QString &url)>;

    // initWithUrl:forReloadData: — any value is accepted as the address; its
    // text form is what the block receives.
    QSResetView(const QVariant &url, ReloadBlock reloadData, QWidget *parent = nullptr);
    ~QSResetView() override;

    void showLoading();
    void showReloadView();
    void dimss();
    void isLoading(bool loading);
    void reloadDataTapGestureRecognizer();

    [[nodiscard]] QString reloadURL() const { return m_reloadURL; }
    void setReloadURL(const QString &url) { m_reloadURL = url; }
    [[nodiscard]] ReloadBlock reloadData() const { return m_reloadData; }
    void setReloadData(ReloadBlock block) { m_reloadData = std::move(block); }
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    void setIsLoading(bool loading) { m_isLoading = loading; }

    [[nodiscard]] qh::ImageView *logoImg() const { return m_logoImg; }
    [[nodiscard]] RotatingImageView *loadingImg() const { return m_loadingImg; }
    [[nodiscard]] QLabel *noticeLabel() const { return m_noticeLabel; }
    // Resource name of the logo shown now.
    [[nodiscard]] QString logoName() const { return m_logoName; }

    // Key of the spinner's turning.
    static inline const QString RotationAnimationKey = QStringLiteral("rotationAnimation");

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void _initView();
    void setLogo(const QString &name);
    void startJuHuaAnimation();
    void stopJuHuaAnimation();

    QString m_reloadURL;
    ReloadBlock m_reloadData;
    qh::ImageView *m_logoImg = nullptr;
    RotatingImageView *m_loadingImg = nullptr;
    QLabel *m_noticeLabel = nullptr;
    QString m_logoName;
    bool m_isLoading = false;
    bool m_pressed = false;
};
