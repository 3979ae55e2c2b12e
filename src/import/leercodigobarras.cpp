#include "import/leercodigobarras.h"

#include <zbar.h>

#include <memory>

namespace tolvex
{

static_assert(zbar::ZBAR_CFG_ENABLE == 0 && zbar::ZBAR_CFG_ADD_CHECK == 1 && zbar::ZBAR_CFG_X_DENSITY == 256 &&
                  zbar::ZBAR_CFG_Y_DENSITY == 257,
              "scanner settings are defined by these numbers");

namespace
{

// In hundredths, exactly: 30 R + 59 G + 11 B, then divided by 100 rounding halves to even.
inline uchar gris(QRgb c)
{
    const int v = 30 * qRed(c) + 59 * qGreen(c) + 11 * qBlue(c);
    int q = v / 100;
    const int r = v % 100;
    if (r > 50 || (r == 50 && (q & 1)))
        ++q;
    return uchar(q);
}

using Escaner = std::unique_ptr<zbar::zbar_image_scanner_t, void (*)(zbar::zbar_image_scanner_t *)>;

// A scanner for the symbologies read, every row scanned across; down the columns too when
// tambienColumnas (the configured scan), or not at all (the cheaper first try).
Escaner nuevoEscaner(bool tambienColumnas)
{
    Escaner scanner(zbar::zbar_image_scanner_create(), zbar::zbar_image_scanner_destroy);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    static const zbar::zbar_symbol_type_t kTipos[] = {zbar::ZBAR_EAN8, zbar::ZBAR_UPCE,   zbar::ZBAR_ISBN10,
                                                      zbar::ZBAR_UPCA, zbar::ZBAR_EAN13,  zbar::ZBAR_ISBN13,
                                                      zbar::ZBAR_I25,  zbar::ZBAR_CODE39, zbar::ZBAR_CODE128};
    for (const auto t : kTipos) {
        zbar::zbar_image_scanner_set_config(scanner.get(), t, zbar::ZBAR_CFG_ENABLE, 1);
        zbar::zbar_image_scanner_set_config(scanner.get(), t, zbar::ZBAR_CFG_ADD_CHECK, 1);
    }
    // ZBar's Y density steps the lines that run across the picture (row after row), its X density
    // the lines that run down it (column after column).
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_X_DENSITY,
                                        tambienColumnas ? 1 : 0);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_Y_DENSITY, 1);
    return scanner;
}

// Scans the rows desde .. desde + filas - 1 of the grey picture (all of them when filas is 0).
QStringList escanear(const QByteArray &grey, int w, int h, bool tambienColumnas, int desde = 0, int filas = 0)
{
    QStringList result;
    if (filas <= 0) {
        desde = 0;
        filas = h;
    }
    // One scanner of each kind per thread, set up once.
    thread_local Escaner columnas = nuevoEscaner(true), soloFilas = nuevoEscaner(false);
    zbar::zbar_image_scanner_t *scanner = tambienColumnas ? columnas.get() : soloFilas.get();

    std::unique_ptr<zbar::zbar_image_t, void (*)(zbar::zbar_image_t *)> image(zbar::zbar_image_create(),
                                                                              zbar::zbar_image_destroy);
    zbar::zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image.get(), unsigned(w), unsigned(filas));
    // The buffer stays ours (no cleanup handler): it outlives the image.
    zbar::zbar_image_set_data(image.get(), grey.constData() + qsizetype(desde) * w, unsigned(qsizetype(filas) * w),
                              nullptr);
    if (zbar::zbar_scan_image(scanner, image.get()) <= 0)
        return result;
    for (const zbar::zbar_symbol_t *s = zbar::zbar_image_first_symbol(image.get()); s; s = zbar::zbar_symbol_next(s))
        result << QString::fromUtf8(zbar::zbar_symbol_get_data(s), int(zbar::zbar_symbol_get_data_length(s)));
    return result;
}

} // namespace

QByteArray grisesParaCodigo(const QImage &imagen)
{
    const int w = imagen.width(), h = imagen.height();
    QByteArray grey(qsizetype(w) * h, Qt::Uninitialized);
    uchar *out = reinterpret_cast<uchar *>(grey.data());
    const QImage::Format f = imagen.format();
    if ((f == QImage::Format_Mono || f == QImage::Format_MonoLSB) && imagen.colorCount() == 2) {
        // Two colours: each one's grey once, then the bits looked up.
        const uchar tono[2] = {gris(imagen.color(0)), gris(imagen.color(1))};
        const bool msb = f == QImage::Format_Mono;
        for (int y = 0; y < h; ++y) {
            const uchar *line = imagen.constScanLine(y);
            for (int x = 0; x < w; ++x)
                *out++ = tono[(line[x >> 3] >> (msb ? 7 - (x & 7) : x & 7)) & 1];
        }
        return grey;
    }
    const QImage img = imagen.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < w; ++x)
            *out++ = gris(line[x]);
    }
    return grey;
}

QStringList LeerCodigoBarras(const QImage &imagen)
{
    if (imagen.isNull())
        return {};
    return escanear(grisesParaCodigo(imagen), imagen.width(), imagen.height(), true);
}

QStringList LeerCodigoBarrasPorFilas(const QImage &imagen)
{
    if (imagen.isNull())
        return {};
    const int w = imagen.width(), h = imagen.height();
    const QByteArray grey = grisesParaCodigo(imagen);
    // The lines are scanned one by one, each afresh, alternately left to right and right to left
    // from the top row: a band that starts on an even row sees each of its rows as the full scan
    // does, so what it reads (each code decoded on at least four of its lines, as the full scan
    // asks) is what the full scan reads there.
    constexpr int kBanda = 12;
    if (h >= 2 * kBanda) {
        const QStringList banda = escanear(grey, w, h, false, (h / 2 - kBanda / 2) & ~1, kBanda);
        if (!banda.isEmpty())
            return banda;
    }
    const QStringList filas = escanear(grey, w, h, false);
    return filas.isEmpty() ? escanear(grey, w, h, true) : filas;
}

} // namespace tolvex
