#include "import/leercodigobarras.h"

#include <zbar.h>

#include <memory>

namespace tolvex
{

static_assert(zbar::ZBAR_CFG_ENABLE == 0 && zbar::ZBAR_CFG_ADD_CHECK == 1 && zbar::ZBAR_CFG_X_DENSITY == 256 &&
                  zbar::ZBAR_CFG_Y_DENSITY == 257,
              "scanner settings are defined by these numbers");

QByteArray grisesParaCodigo(const QImage &imagen)
{
    const QImage img = imagen.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    QByteArray grey(qsizetype(w) * h, Qt::Uninitialized);
    uchar *out = reinterpret_cast<uchar *>(grey.data());
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // In hundredths, exactly: 30 R + 59 G + 11 B, then divided by 100 rounding halves to even.
            const int v = 30 * qRed(line[x]) + 59 * qGreen(line[x]) + 11 * qBlue(line[x]);
            int q = v / 100;
            const int r = v % 100;
            if (r > 50 || (r == 50 && (q & 1)))
                ++q;
            *out++ = uchar(q);
        }
    }
    return grey;
}

QStringList LeerCodigoBarras(const QImage &imagen)
{
    QStringList result;
    if (imagen.isNull())
        return result;
    QByteArray grey = grisesParaCodigo(imagen);

    std::unique_ptr<zbar::zbar_image_scanner_t, void (*)(zbar::zbar_image_scanner_t *)> scanner(
        zbar::zbar_image_scanner_create(), zbar::zbar_image_scanner_destroy);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    static const zbar::zbar_symbol_type_t kTipos[] = {zbar::ZBAR_EAN8, zbar::ZBAR_UPCE,   zbar::ZBAR_ISBN10,
                                                      zbar::ZBAR_UPCA, zbar::ZBAR_EAN13,  zbar::ZBAR_ISBN13,
                                                      zbar::ZBAR_I25,  zbar::ZBAR_CODE39, zbar::ZBAR_CODE128};
    for (const auto t : kTipos) {
        zbar::zbar_image_scanner_set_config(scanner.get(), t, zbar::ZBAR_CFG_ENABLE, 1);
        zbar::zbar_image_scanner_set_config(scanner.get(), t, zbar::ZBAR_CFG_ADD_CHECK, 1);
    }
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_X_DENSITY, 1);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_Y_DENSITY, 1);

    std::unique_ptr<zbar::zbar_image_t, void (*)(zbar::zbar_image_t *)> image(zbar::zbar_image_create(),
                                                                              zbar::zbar_image_destroy);
    zbar::zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image.get(), unsigned(imagen.width()), unsigned(imagen.height()));
    // The buffer stays ours (no cleanup handler): it outlives the image.
    zbar::zbar_image_set_data(image.get(), grey.constData(), unsigned(grey.size()), nullptr);
    if (zbar::zbar_scan_image(scanner.get(), image.get()) <= 0)
        return result;
    for (const zbar::zbar_symbol_t *s = zbar::zbar_image_first_symbol(image.get()); s; s = zbar::zbar_symbol_next(s))
        result << QString::fromUtf8(zbar::zbar_symbol_get_data(s), int(zbar::zbar_symbol_get_data_length(s)));
    return result;
}

} // namespace tolvex
