#include "app/qt/ApplicationIcon.h"

#include "package/LauncherConfig.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace app {

namespace {

QImage ReadPicture(const package::LauncherConfig& config, const char* name) {
    std::vector<std::uint8_t> bytes;
    if (!config.ReadItem(name, bytes))
        return {};
    return QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
}

QImage Squared(const QImage& picture) {
    const int side = std::max(picture.width(), picture.height());
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.drawImage((side - picture.width()) / 2, (side - picture.height()) / 2, picture);
    return square;
}

} // namespace

void SetApplicationIconFromPackage(const package::LauncherConfig& config) {
    QImage picture = ReadPicture(config, "config/icon.png");
    if (picture.isNull())
        picture = ReadPicture(config, "config/logo.png");
    if (!picture.isNull())
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(Squared(picture))));
}

} // namespace app
