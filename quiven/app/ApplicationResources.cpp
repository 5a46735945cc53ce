/*
 * Registers the compiled-in resources once, then loads named images from ":/images" and caches the
 * ones found. A name with no suffix tries the PNG first and then the SVG. A ".png" name tries only
 * the PNG and a ".svg" name only the SVG, while any other suffix finds nothing. Both loaders
 * return images at a device pixel ratio of 2 when they have the high-density form.
 */
#include "ApplicationResources.h"

#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <mutex>

static void initQuivenResources()
{
    // The resource file is resources/quiven.qrc.
    Q_INIT_RESOURCE(quiven);
}

namespace quiven {

namespace {

QImage loadPng(const QString &base)
{
    QImage retina(QStringLiteral(":/images/") + base + QStringLiteral("@2x.png"));
    if (!retina.isNull()) {
        retina.setDevicePixelRatio(2.0);
        return retina;
    }
    return QImage(QStringLiteral(":/images/") + base + QStringLiteral(".png"));
}

QImage renderSvg(const QString &base)
{
    QSvgRenderer svg(QStringLiteral(":/images/") + base + QStringLiteral(".svg"));
    if (!svg.isValid())
        return {};
    const QSize size = svg.defaultSize();
    // The SVG is drawn at twice its default size, and the ratio of 2 set below keeps its size in
    // points equal to the default size.
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        svg.render(&p);
    }
    image.setDevicePixelRatio(2.0);
    return image;
}

} // namespace

void ensureApplicationResources()
{
    // call_once makes the registration happen exactly once, even when several threads call this at
    // the same time.
    static std::once_flag once;
    std::call_once(once, initQuivenResources);
}

QImage bundleImageNamed(const QString &name)
{
    ensureApplicationResources();
    // The mutex guards both the cache and the loading, so two threads asking for a new name do not
    // both insert it.
    static std::mutex mutex;
    static QHash<QString, QImage> cache;
    std::lock_guard lock(mutex);
    if (const auto it = cache.constFind(name); it != cache.cend())
        return it.value();

    const QFileInfo info(name);
    const QString suffix = info.suffix().toLower();
    // "backTri.png" gives the base "backTri". A name without a suffix is used whole as the base.
    const QString base = suffix.isEmpty() ? name : info.completeBaseName();
    QImage image;
    if (suffix.isEmpty() || suffix == QLatin1String("png"))
        image = loadPng(base);
    if (image.isNull() && (suffix.isEmpty() || suffix == QLatin1String("svg")))
        image = renderSvg(base);
    // Null results are not cached, so an image that was missing is looked up again on the next
    // call.
    if (!image.isNull())
        cache.insert(name, image);
    return image;
}

} // namespace quiven
