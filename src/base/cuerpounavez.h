#pragma once
// A request body that can be read once only. Qt's network layer silently sends a request again
// when the connection drops before the answer starts; for a write to an agency that would be a
// second request. Posted from this device (with DoNotBufferUploadDataAttribute) the retry fails
// with ContentReSendError instead, and the caller learns that the outcome is unknown.
#include <QByteArray>
#include <QIODevice>
#include <cstring>

namespace tolvex
{

class CuerpoUnaVez : public QIODevice
{
  public:
    explicit CuerpoUnaVez(const QByteArray &datos) : datos_(datos) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return datos_.size() - leidos_ + QIODevice::bytesAvailable(); }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }

  protected:
    qint64 readData(char *data, qint64 max) override
    {
        const qint64 n = qMin(max, qint64(datos_.size()) - leidos_);
        if (n <= 0)
            return -1;
        std::memcpy(data, datos_.constData() + leidos_, size_t(n));
        leidos_ += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

  private:
    QByteArray datos_;
    qint64 leidos_ = 0;
};

} // namespace tolvex
