#pragma once
// The command line of `tolvex cpe`: options with a value, the --si flag and at most one plain
// argument (the CPE number), read the same way by every operation.
#include <QMap>
#include <QString>
#include <QStringList>

namespace tolvex
{

struct OpcionesCpe {
    QMap<QString, QString> valores;
    bool si = false;
    QString numero;
};

// Reads args from the second one on (the first is the operation). Returns the problem to show
// with the usage, empty when every argument was understood.
inline QString leerOpcionesCpe(const QStringList &args, const QStringList &conValor, OpcionesCpe &o)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (conValor.contains(a)) {
            if (i + 1 >= args.size())
                return QStringLiteral("Falta el valor después de ") + a + QLatin1Char('.');
            o.valores.insert(a, args.at(++i));
        } else if (a == QLatin1String("--si")) {
            o.si = true;
        } else if (!a.startsWith(QLatin1String("--")) && o.numero.isEmpty()) {
            o.numero = a;
        } else {
            return QStringLiteral("Opción desconocida: ") + a;
        }
    }
    return {};
}

} // namespace tolvex
