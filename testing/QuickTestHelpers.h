#pragma once
// Driving a QML view the way a person does: find items by object name, click them, type into them, and
// wait for states through change signals. Any warning while a view runs fails the test.

#include "testing/QtWarnings.h"

#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace sorvel::testing::quick {

/// Collects every warning Qt reports while alive; the test fails on any.
class WarningGuard {
public:
    WarningGuard() { m_capture.emplace(m_warnings); }
    ~WarningGuard()
    {
        m_capture.reset();
        for (const QString& warning : m_warnings)
            ADD_FAILURE() << "Qt warning: " << warning.toStdString();
    }

private:
    QStringList m_warnings;
    std::optional<QtWarnings> m_capture;
};

/// The first object below `root` (items and plain children) with this object name.
inline QObject* find(QObject* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    if (auto* item = qobject_cast<QQuickItem*>(root)) {
        for (QQuickItem* child : item->childItems())
            if (QObject* found = find(child, name))
                return found;
    }
    for (QObject* child : root->children())
        if (QObject* found = find(child, name))
            return found;
    return nullptr;
}

/// Every item named `name` at or under `root`, depth first (hidden ones too).
inline QList<QQuickItem*> findAll(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> found;
    if (!root)
        return found;
    if (root->objectName() == name)
        found << root;
    for (QQuickItem* child : root->childItems())
        found << findAll(child, name);
    return found;
}

template <class T = QQuickItem>
T* findIn(QObject* root, const QString& name)
{
    return qobject_cast<T*>(find(root, name));
}

/// Waits for `done`, re-checking whenever `sender` emits `signal` (a SIGNAL() text). A state that never
/// comes fails after a generous bound, never by retrying.
inline bool waitFor(QObject* sender, const char* signal, const std::function<bool()>& done)
{
    QSignalSpy spy{sender, signal};
    for (int i = 0; i < 400 && !done(); ++i)
        if (!spy.wait(15000))
            break;
    return done();
}

/// Waits until a property of `object` holds `done`, using the property's notify signal.
inline bool waitForProperty(QObject* object, const char* property, const std::function<bool()>& done)
{
    const QMetaObject* meta = object->metaObject();
    const QMetaProperty p = meta->property(meta->indexOfProperty(property));
    if (!p.hasNotifySignal())
        return done();
    const QByteArray signature = "2" + p.notifySignal().methodSignature();
    return waitFor(object, signature.constData(), done);
}

inline void click(QQuickItem* item)
{
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isVisible()) << item->objectName().toStdString();
    const QPoint centre = item->mapToScene(QPointF{item->width() / 2, item->height() / 2}).toPoint();
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre);
}

inline void typeInto(QQuickItem* field, const QString& text)
{
    ASSERT_NE(field, nullptr);
    click(field);
    ASSERT_TRUE(field->hasActiveFocus()) << field->objectName().toStdString();
    for (const QChar c : text)
        QTest::keyClick(field->window(), c.toLatin1());
}

} // namespace sorvel::testing::quick
