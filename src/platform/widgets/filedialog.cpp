#include "platform/widgets/filedialog.h"

#include "platform/views/screenmetrics.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace qh::FileDialog {

namespace {

const QLocale &chinese()
{
    static const QLocale locale(QLocale::Chinese, QLocale::China);
    return locale;
}

// Qt's Chinese translations leave the type column's words out.
class ChineseTypes : public QFileIconProvider
{
public:
    QString type(const QFileInfo &info) const override
    {
        if (info.isRoot())
            return QStringLiteral("驱动器");
        if (info.isDir())
            return QStringLiteral("文件夹");
        if (info.isSymLink())
            return QStringLiteral("快捷方式");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("文件") : QStringLiteral("%1 文件").arg(suffix.toUpper());
    }
};

// The model writes its dates and sizes in the system's locale, which on a
// desktop here is usually English.
class ChineseDates : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == 3) {
            if (auto *files = qobject_cast<QFileSystemModel *>(sourceModel()))
                return chinese().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    QWidget *owner = parent ? parent->window() : nullptr;
    ChineseTypes types; // outlives the dialog that asks it
    QFileDialog dialog(owner, caption, QString(), filter);
    dialog.setObjectName(QStringLiteral("qhFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLocale(chinese());
    dialog.setIconProvider(&types);
    dialog.setProxyModel(new ChineseDates(&dialog));
    // No wider than the phone's screen, and over it.
    const QSize screen = ScreenMetrics::size().toSize();
    dialog.resize(owner ? owner->size().boundedTo(screen) : screen);
    if (owner)
        dialog.move(owner->mapToGlobal(QPoint(0, 0)));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.value(0);
}

} // namespace qh::FileDialog
