// Ticket-request signing: the in-process CMS signature against running `openssl cms -sign
// -nodetach -outform PEM` on the same request and signature file, alternated in one run.
// Prints both medians and their ratio. Usage: bench_firma [runs] (default 30).
#include "afip/tra.h"
#include "support/firmaprueba.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tolvex;

// Takes the vector by value, so the caller's order is untouched. With an even count it averages
// the two middle values: 30 runs give the mean of elements 14 and 15.
static double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A non-positive or non-numeric argument still gives one run.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    test::FirmaPrueba firma;
    if (!firma.ok()) {
        std::fprintf(stderr, "no signature: %s\n", qPrintable(firma.error));
        return 1;
    }
    const QString dir = firma.dir() + QLatin1Char('/');
    const QByteArray tra =
        textoTRA(lineasTRA(QStringLiteral("serialNumber=CUIT 20123456786, CN=agrouno, O=Agro Uno SA, C=AR"), 4711,
                           QDateTime::currentDateTimeUtc()));
    // Both files are written once into the fixture's folder. openssl runs with that folder as its
    // working directory, so it reads them by their bare names.
    QFile t(dir + QStringLiteral("LoginTicketRequest.xml")), s(dir + QStringLiteral("signature.crt"));
    if (!t.open(QIODevice::WriteOnly) || !s.open(QIODevice::WriteOnly))
        return 1;
    t.write(tra);
    s.write(firma.texto.toUtf8());
    t.close();
    s.close();

    std::vector<double> enProceso, herramienta;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer e;
        e.start();
        // The time is recorded before the result is checked; an empty CMS ends the program with
        // status 1.
        const QByteArray cms = firmarTRA(tra, firma.texto);
        enProceso.push_back(e.nsecsElapsed() / 1e6);
        if (cms.isEmpty())
            return 1;

        // The tool's time covers starting the process, openssl writing its output, and reading
        // that output back through cuerpoCMS.
        e.restart();
        QProcess p;
        p.setWorkingDirectory(dir);
        p.start(QStringLiteral("openssl"),
                {"cms", "-sign", "-in", "LoginTicketRequest.xml", "-out", "LoginTicketRequest.xml.cms", "-signer",
                 "signature.crt", "-nodetach", "-outform", "PEM"});
        // A run that takes longer than 60 s, or that exits with a non-zero code, ends the
        // benchmark.
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            std::fprintf(stderr, "openssl failed: %s\n", p.readAllStandardError().constData());
            return 1;
        }
        QFile out(dir + QStringLiteral("LoginTicketRequest.xml.cms"));
        if (!out.open(QIODevice::ReadOnly) || cuerpoCMS(out.readAll()).isEmpty())
            return 1;
        herramienta.push_back(e.nsecsElapsed() / 1e6);
    }
    // A ratio greater than 1 means the tool took longer than the in-process signing.
    const double a = mediana(enProceso), b = mediana(herramienta);
    std::printf("runs: %d (RSA 2048, TRA of %d bytes)\n", runs, int(tra.size()));
    std::printf("in process (libcrypto CMS_sign): median %.2f ms\n", a);
    std::printf("openssl cms -sign (process + files): median %.2f ms\n", b);
    std::printf("ratio tool / in process: %.1f x\n", b / a);
    return 0;
}
