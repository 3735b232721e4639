#pragma once

#include <QString>

class QWidget;

namespace qh {

// Picking a file where a phone picks from its photo library: the desktop's
// file dialog (Qt's own, the same everywhere) the size of the app's window
// and over it, speaking Chinese down to its type column and dates.
namespace FileDialog {

// The path of the existing file the user chose; empty when cancelled.
// `filter` as QFileDialog takes it ("图片 (*.png *.jpg)").
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &filter);

} // namespace FileDialog

} // namespace qh
