#pragma once
// Keeps the warnings Qt writes while it lives, for view tests that fail on any: each message the filter
// keeps (by default, every warning, critical and fatal one) goes into the list it is given, and every
// message on to the handler before it. One at a time per process; Qt may write from any thread.

#include <QByteArrayView>
#include <QLatin1String>
#include <QMessageLogContext>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

namespace sorvel::testing {

class QtWarnings {
public:
    using Filter = bool (*)(QtMsgType type, const QMessageLogContext& context, const QString& message);

    explicit QtWarnings(QStringList& into, Filter keep = &warnings)
    {
        std::lock_guard lock{s_mutex};
        s_into = &into;
        s_keep = keep;
        s_previous = qInstallMessageHandler(&QtWarnings::handle);
    }
    ~QtWarnings()
    {
        qInstallMessageHandler(s_previous);
        std::lock_guard lock{s_mutex};
        s_into = nullptr;
    }
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    static bool warnings(QtMsgType type, const QMessageLogContext&, const QString&) { return type != QtDebugMsg && type != QtInfoMsg; }
    /// What the QML engine writes, and what names QML, from warnings up (infos too).
    static bool qmlOnly(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        const bool qml = QByteArrayView{context.category ? context.category : ""}.startsWith("qt.qml")
                         || message.contains(QLatin1String(".qml")) || message.contains(QLatin1String("QQml"))
                         || message.contains(QLatin1String("QML"));
        return qml && type >= QtWarningMsg;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        QtMessageHandler previous = nullptr;
        {
            std::lock_guard lock{s_mutex};
            if (s_into && s_keep(type, context, message))
                *s_into << message;
            previous = s_previous;
        }
        if (previous)
            previous(type, context, message);
    }

    static inline std::mutex s_mutex;
    static inline QStringList* s_into = nullptr;
    static inline Filter s_keep = &warnings;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace sorvel::testing
