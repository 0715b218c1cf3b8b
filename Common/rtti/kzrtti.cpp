/*
 * Provides a reflection layer over Qt's meta-object system. A registry guarded by a mutex maps
 * case-folded class names to meta objects and factory functions, and wrapper types read, write and
 * invoke properties and methods on both QObject and gadget instances. Property lookups work on any
 * meta object and skip QObject's own members; writes go through TkzRttiProperty::SetValue, which
 * coerces the value to the property's meta type and raises when it does not fit. Higher-level
 * helpers build on these to copy properties between objects, list names taken from class-info
 * attributes, compare two objects into change lists, convert values to text or JSON nodes and
 * parse German date texts into date objects owned by the record.
 */
#include "Common/rtti/kzrtti.h"

#include "Common/base/kzexception.h"
#include "Common/datetime/kzdatetime.h"
#include "Common/json/kzjsonnode.h"
#include "Common/kvmap/kzkvmapping.h"
#include "Common/lists/kzslist.h"
#include "Common/strings/kzstr.h"

#include <QDateTime>
#include <QHash>
#include <QMetaClassInfo>
#include <QMutex>
#include <QSequentialIterable>

namespace kz {

namespace {

// One registered class: the spelling it was registered under, its meta object, whether instances
// are QObjects (this chooses read/write versus the gadget variants), the JSON-mapping flag and the
// factory pair used by CreateObjectByClassname.
struct TkzRttiEntry
{
    QString Name;
    const QMetaObject *Meta = nullptr;
    bool IsQObject = false;
    bool JsonMapping = false;
    std::function<void *()> Create;
    std::function<void(void *)> Destroy;
};

// Both hashes are read and written only while Lock is held.
struct TkzRttiRegistry
{
    QMutex Lock;
    QHash<QString, TkzRttiEntry> ByName;  // key: name folded A-Z
    // Reverse map from meta object to registered name, used by QualifiedClassName and for creating
    // objects for class-typed properties.
    QHash<const QMetaObject *, QString> NameOf;
};

TkzRttiRegistry &registry()
{
    // A function-local static is built on first use, so classes can register from other static
    // initialisers without depending on initialisation order.
    static TkzRttiRegistry r;
    return r;
}

// Copies the entry out while the lock is held, so callers can run Create or Destroy after it is
// released. Returns false for unknown names and leaves mEntry untouched.
bool findEntry(const QString &mName, TkzRttiEntry &mEntry)
{
    TkzRttiRegistry &r = registry();
    QMutexLocker l(&r.Lock);
    const auto it = r.ByName.constFind(kzLowerAZ(mName));
    if (it == r.ByName.constEnd())
        return false;
    mEntry = *it;
    return true;
}

// Null-safe: a null meta object counts as a gadget.
bool isQObjectClass(const QMetaObject *m) { return m && m->inherits(&QObject::staticMetaObject); }

// Index of the first property a class declares for itself. For QObject subclasses, QObject's own
// properties such as objectName are skipped; gadgets start at 0.
int firstProperty(const QMetaObject *m)
{
    return isQObjectClass(m) ? QObject::staticMetaObject.propertyCount() : 0;
}

// Same cut for methods, so QObject's own signals and slots are never found by name.
int firstMethod(const QMetaObject *m) { return isQObjectClass(m) ? QObject::staticMetaObject.methodCount() : 0; }

// Fixed type ids are checked first. Bool maps to tkEnumeration, and maps and date/time types map
// to tkRecord. Other types are then classified by flags in priority order: enum, then object or
// gadget pointer, then plain pointer, then gadget value. Finally, any type viewable as a
// sequential iterable (for example a registered QList<int>) becomes tkDynArray.
TkzTypeKind kindOfType(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::UnknownType:
    case QMetaType::Void: return tkUnknown;
    case QMetaType::Bool: return tkEnumeration;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar: return tkInteger;
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return tkInt64;
    case QMetaType::Double:
    case QMetaType::Float: return tkFloat;
    case QMetaType::Char: return tkChar;
    case QMetaType::QChar: return tkWChar;
    case QMetaType::QString: return tkUString;
    case QMetaType::QByteArray: return tkString;
    case QMetaType::QVariant: return tkVariant;
    case QMetaType::QStringList:
    case QMetaType::QVariantList: return tkDynArray;
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime: return tkRecord;
    default: break;
    }
    const auto f = t.flags();
    if (f & QMetaType::IsEnumeration)
        return tkEnumeration;
    if (f & (QMetaType::PointerToQObject | QMetaType::PointerToGadget))
        return tkClass;
    if (f & QMetaType::IsPointer)
        return tkPointer;
    if (f & QMetaType::IsGadget)
        return tkRecord;
    if (QMetaType::canView(t, QMetaType::fromType<QSequentialIterable>()))
        return tkDynArray;
    return tkUnknown;
}

// tkLString and tkWString are never produced by kindOfType, but are accepted here for callers that
// pass them.
bool isStringKind(TkzTypeKind k)
{
    return k == tkChar || k == tkString || k == tkWChar || k == tkLString || k == tkWString || k == tkUString;
}

// Only an invalid variant or a null pointer counts as empty. A zero number, false or an empty
// string does not.
bool isEmptyValue(const QVariant &v)
{
    if (!v.isValid())
        return true;
    // For pointer types the variant stores the pointer itself, so one dereference of constData
    // yields the pointer value.
    if (v.metaType().flags() & QMetaType::IsPointer)
        return *static_cast<void *const *>(v.constData()) == nullptr;
    return false;
}

// Text form of a value. Empty values give an empty string, and a QObject pointer gives
// "(ClassName)" using the object's runtime class. Bool gives True or False. Sequence kinds that
// convert to a string list are joined with commas, so {"a","b"} becomes "a,b". Everything else
// uses QVariant::toString.
QString valueText(const QVariant &v)
{
    if (isEmptyValue(v))
        return QString();
    if (v.metaType().flags() & QMetaType::PointerToQObject) {
        const QObject *o = *static_cast<QObject *const *>(v.constData());
        return QStringLiteral("(%1)").arg(QString::fromLatin1(o->metaObject()->className()));
    }
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.canConvert<QStringList>() && kindOfType(v.metaType()) == tkDynArray)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

// JSON node used in change records. Empty values become null. Integer kinds of any width are
// widened to a 64-bit int, and Bool becomes a JSON boolean while other enums stay integers. Any
// other kind is stored as the text from valueText.
TkzJsonNodePtr valueNode(const QVariant &v)
{
    if (isEmptyValue(v))
        return TkzJsonNode::CreateNull();
    switch (kindOfType(v.metaType())) {
    case tkInteger:
    case tkInt64: return TkzJsonNode::CreateInt(v.toLongLong());
    case tkFloat: return TkzJsonNode::CreateDouble(v.toDouble());
    case tkEnumeration:
        if (v.metaType().id() == QMetaType::Bool)
            return TkzJsonNode::CreateBoolean(v.toBool());
        return TkzJsonNode::CreateInt(v.toLongLong());
    default: return TkzJsonNode::CreateString(valueText(v));
    }
}

// A date or time pattern of the format settings ("dd.mm.yyyy", "hh:nn:ss.zzz") in Qt's letters.
QString qtPattern(QString mPattern, bool mTime)
{
    // The settings use 'n' for minutes, while Qt uses 'm'. So "hh:nn:ss.zzz" becomes
    // "hh:mm:ss.zzz".
    if (mTime)
        return mPattern.replace(QLatin1Char('n'), QLatin1Char('m')).replace(QLatin1Char('N'), QLatin1Char('m'));
    // In date patterns the month letter 'm' becomes Qt's 'M', so "dd.mm.yyyy" becomes
    // "dd.MM.yyyy". The parameter is taken by value, so replace never touches the caller's string.
    return mPattern.replace(QLatin1Char('m'), QLatin1Char('M'));
}

// Texts in the German settings' short date and short time formats; the time may also stop
// after the seconds or the minutes, and day, month and hour may have one digit.
bool parseGerman(const QString &mText, int mWhat, TDateTime &mValue)
{
    const QString t = mText.trimmed();
    // The C locale keeps parsing independent of the system locale.
    const QLocale c = QLocale::c();
    // Built once on first call. The first pattern that yields a valid result wins, and
    // removeDuplicates drops the literal entry when the converted setting already equals it.
    static const QStringList lDates = [] {
        QStringList l = {qtPattern(TkzRtti::GetDEFormatSettings().ShortDateFormat, false), QStringLiteral("d.M.yyyy")};
        l.removeDuplicates();
        return l;
    }();
    // Longer time patterns come first. "08:15" fails the two seconds-bearing patterns and matches
    // "hh:mm"; the converted setting duplicates "hh:mm:ss.zzz" and is removed.
    static const QStringList lTimes = [] {
        QStringList l = {qtPattern(TkzRtti::GetDEFormatSettings().ShortTimeFormat, true), QStringLiteral("hh:mm:ss.zzz"),
                         QStringLiteral("hh:mm:ss"), QStringLiteral("hh:mm"), QStringLiteral("h:mm")};
        l.removeDuplicates();
        return l;
    }();
    // mWhat 1 means date only, 2 means time only, and any other value means a combined date and
    // time.
    if (mWhat == 1) {
        for (const QString &f : lDates) {
            const QDate d = c.toDate(t, f);
            if (d.isValid()) {
                mValue = TkzDateTime::FromQDate(d);
                return true;
            }
        }
        return false;
    }
    if (mWhat == 2) {
        for (const QString &f : lTimes) {
            const QTime tm = c.toTime(t, f);
            if (tm.isValid()) {
                // A time-only text becomes a TDateTime encoded from hour, minute, second and
                // millisecond.
                mValue = TkzDateTime::EncodeTime(tm.hour(), tm.minute(), tm.second(), tm.msec());
                return true;
            }
        }
        return false;
    }
    // Every date pattern is joined with every time pattern by a single space, for example
    // "dd.MM.yyyy hh:mm".
    for (const QString &fd : lDates) {
        for (const QString &ft : lTimes) {
            const QDateTime dt = c.toDateTime(t, fd + QLatin1Char(' ') + ft);
            if (dt.isValid()) {
                mValue = TkzDateTime::FromQDateTime(dt);
                return true;
            }
        }
    }
    // When no combined pattern matches, the text is parsed as a bare date, so date-time fields
    // also accept texts without a time.
    return parseGerman(t, 1, mValue);
}

// Raises through kzRaise when either object is unassigned.
void requireBoth(const TkzRttiObject &a, const TkzRttiObject &b)
{
    if (!a || !b)
        kzRaise(QStringLiteral("Both objects must be assigned"));
}

// Parses mValue according to mWhat and stores the result in an XS date object held by the
// property. It returns silently on an unassigned property or object, or on unparsable text. An
// existing TkzXSDateTime-derived object is reused whatever its subclass; otherwise a new one of
// the kind chosen by mWhat is created.
void setXS(const TkzRttiProperty &mProp, const TkzRttiObject &mObject, const QString &mValue, int mWhat)
{
    TDateTime v = 0;
    if (!mProp || !mObject || !parseGerman(mValue, mWhat, v))
        return;
    QObject *o = nullptr;
    const QVariant lCur = mProp.GetValue(mObject);
    // Only a non-null QObject pointer can be reused. Anything else, or an object that qobject_cast
    // rejects, leads to a new object.
    if (!isEmptyValue(lCur) && (lCur.metaType().flags() & QMetaType::PointerToQObject))
        o = *static_cast<QObject *const *>(lCur.constData());
    auto *xs = qobject_cast<TkzXSDateTime *>(o);
    if (!xs) {
        // The new object needs an owner: the record itself.
        if (!mObject.IsQObject())
            kzRaise(QStringLiteral("Die Eigenschaft \"%1\" kann nur in einem QObject-Datensatz ein Datumsobjekt erhalten.")
                        .arg(mProp.Name()));
        // Parenting to the record lets Qt's parent-child ownership delete the new object together
        // with the record.
        QObject *lParent = static_cast<QObject *>(mObject.Ptr());
        if (mWhat == 1)
            xs = new TkzXSDate(lParent);
        else if (mWhat == 2)
            xs = new TkzXSTime(lParent);
        else
            xs = new TkzXSDateTime(lParent);
    }
    // The value is set before the pointer is written back, so the property never holds an
    // uninitialised date object.
    xs->SetAsDateTime(v);
    // SetValue checks that the property's declared class accepts the object, and raises otherwise.
    mProp.SetValue(mObject, QVariant::fromValue(static_cast<QObject *>(xs)));
}

} // namespace

// ---- TkzRttiProperty ----

TkzRttiProperty::TkzRttiProperty(const QMetaObject *mClass, const QMetaProperty &mProp)
    : FClass(mClass), FProp(mProp)
{
}

// A default-constructed property (no class) yields an empty name; the other members use the same
// FClass guard.
QString TkzRttiProperty::Name() const { return FClass ? QString::fromLatin1(FProp.name()) : QString(); }

// Flags are tested before plain enums, so a flags property reports tkSet.
TkzTypeKind TkzRttiProperty::Kind() const
{
    if (!FClass)
        return tkUnknown;
    if (FProp.isFlagType())
        return tkSet;
    if (FProp.isEnumType())
        return tkEnumeration;
    return kindOfType(FProp.metaType());
}

// A "kzTypeName" class-info attribute overrides Qt's type name, with the last matching attribute
// winning. IsDateTime relies on this to recognise "TDateTime" properties.
QString TkzRttiProperty::TypeName() const
{
    if (!FClass)
        return QString();
    QString lName;
    for (const TkzRttiAttribute &a : Attributes())
        if (kzSameTextAZ(a.ClassName, QStringLiteral("kzTypeName")))
            lName = a.Text;
    return lName.isEmpty() ? QString::fromLatin1(FProp.typeName()) : lName;
}

bool TkzRttiProperty::IsReadable() const { return FClass && FProp.isReadable(); }
bool TkzRttiProperty::IsWritable() const { return FClass && FProp.isWritable(); }

// Class-info keys of the form "Attribute:Property" are split at the first colon. The part after it
// is matched against this property's name with A-Z case folding. For example,
// Q_CLASSINFO("kzJsonNameAttribute:Id", "id") gives {kzJsonNameAttribute, id} for property Id. The
// p > 0 check rejects keys without a colon or starting with one.
QList<TkzRttiAttribute> TkzRttiProperty::Attributes() const
{
    QList<TkzRttiAttribute> r;
    if (!FClass)
        return r;
    const QString lName = Name();
    for (int i = 0; i < FClass->classInfoCount(); ++i) {
        const QMetaClassInfo ci = FClass->classInfo(i);
        const QString lKey = QString::fromUtf8(ci.name());
        const qsizetype p = lKey.indexOf(QLatin1Char(':'));
        if (p > 0 && kzSameTextAZ(lKey.mid(p + 1), lName))
            r.append({lKey.left(p), QString::fromUtf8(ci.value())});
    }
    return r;
}

// Only class-kind properties report a class, and even then the result can be null when Qt has no
// meta object for the type.
const QMetaObject *TkzRttiProperty::PropertyClass() const
{
    return Kind() == tkClass ? FProp.metaType().metaObject() : nullptr;
}

// Returns an invalid variant for a default property or an unassigned object. The inherits check
// lets a property found on a base class be read from subclass instances, while any unrelated class
// raises.
QVariant TkzRttiProperty::GetValue(const TkzRttiObject &mObject) const
{
    if (!FClass || !mObject)
        return QVariant();
    if (!mObject.Meta()->inherits(FClass))
        kzRaise(QStringLiteral("Die Eigenschaft \"%1\" gehört nicht zur Klasse \"%2\".")
                    .arg(Name(), QString::fromLatin1(mObject.Meta()->className())));
    if (!FProp.isReadable())
        kzRaise(QStringLiteral("Die Eigenschaft \"%1\" kann nicht gelesen werden.").arg(Name()));
    return mObject.IsQObject() ? FProp.read(static_cast<QObject *>(mObject.Ptr())) : FProp.readOnGadget(mObject.Ptr());
}

// Writes mValue after coercing it to the property's meta type. Any coercion or write failure
// raises; a default property or unassigned object is a silent no-op.
void TkzRttiProperty::SetValue(const TkzRttiObject &mObject, const QVariant &mValue) const
{
    if (!FClass || !mObject)
        return;
    if (!mObject.Meta()->inherits(FClass))
        kzRaise(QStringLiteral("Die Eigenschaft \"%1\" gehört nicht zur Klasse \"%2\".")
                    .arg(Name(), QString::fromLatin1(mObject.Meta()->className())));
    if (!FProp.isWritable())
        kzRaise(QStringLiteral("Die Eigenschaft \"%1\" kann nicht geschrieben werden.").arg(Name()));
    const QMetaType t = FProp.metaType();
    QVariant v = mValue;
    // An invalid input becomes the default value of the property type (0, empty string or null
    // pointer), so writing "nothing" clears the property.
    if (!v.isValid())
        v = QVariant(t);
    else if (v.metaType() != t) {
        bool ok = false;
        // For enum properties with Red=0 and Green=1: input 1 gives 1, input 5 gives -1 because
        // valueToKey finds no key, and input "Green" gives 1 through keyToValue.
        if (FProp.isEnumType() && !(v.metaType().flags() & QMetaType::IsEnumeration)) {
            // Ordinals and names of the enumeration.
            const QMetaEnum e = FProp.enumerator();
            int n = -1;
            if (IsNumberVariant(v))
                n = e.valueToKey(v.toInt()) ? v.toInt() : -1;
            else
                n = e.keyToValue(v.toString().toLatin1().constData(), &ok);
            // A negative enum value is accepted only when it came through a key name, since ok is
            // set then.
            ok = n >= 0 || ok;
            v = QVariant(n);
        } else if (v.metaType().flags() & QMetaType::PointerToQObject && t.flags() & QMetaType::PointerToQObject) {
            QObject *o = *static_cast<QObject *const *>(v.constData());
            ok = !o || !t.metaObject() || o->metaObject()->inherits(t.metaObject());
            v = QVariant(t, &o);
        } else if (isStringKind(kindOfType(t)) || t.id() == QMetaType::QString) {
            ok = v.convert(t);
        } else if (kindOfType(v.metaType()) == tkUString && (kindOfType(t) == tkInteger || kindOfType(t) == tkInt64 ||
                                                               kindOfType(t) == tkFloat || kindOfType(t) == tkEnumeration)) {
            // A text is not a number or a Boolean here.
            ok = false;
        } else {
            // canConvert is checked first, so convert is only attempted on type pairs Qt knows.
            ok = QMetaType::canConvert(v.metaType(), t) && v.convert(t);
        }
        if (!ok)
            kzRaise(QStringLiteral("Der Wert passt nicht zum Typ der Eigenschaft \"%1\" (%2).")
                        .arg(Name(), QString::fromLatin1(t.name())));
    }
    // Even a correctly typed value can be rejected by the write itself, which raises the same
    // message.
    const bool lWritten = mObject.IsQObject() ? FProp.write(static_cast<QObject *>(mObject.Ptr()), v)
                                              : FProp.writeOnGadget(mObject.Ptr(), v);
    if (!lWritten)
        kzRaise(QStringLiteral("Der Wert passt nicht zum Typ der Eigenschaft \"%1\" (%2).")
                    .arg(Name(), QString::fromLatin1(t.name())));
}

// ---- TkzRttiMethod ----

QVariant TkzRttiMethod::Invoke(const TkzRttiObject &mObject, const QVariantList &mArgs) const
{
    // Calls the method with mArgs converted to its parameter types and returns the result, or an
    // invalid variant for void methods, a default method or an unassigned object.
    if (!FClass || !mObject)
        return QVariant();
    const QString lName = Name();
    // The count must match exactly. The limit of ten comes from the ten QGenericArgument slots
    // that QMetaMethod::invoke accepts.
    if (mArgs.size() != FMethod.parameterCount() || mArgs.size() > 10)
        kzRaise(QStringLiteral("Falsche Anzahl von Argumenten für die Methode \"%1\".").arg(lName));
    // A copy is converted in place, leaving the caller's list alone. Each QGenericArgument points
    // into lArgs, so the copy must outlive the call.
    QVariantList lArgs = mArgs;
    QGenericArgument a[10];
    for (int i = 0; i < lArgs.size(); ++i) {
        const QMetaType pt = FMethod.parameterMetaType(i);
        // Error messages number arguments from 1.
        if (lArgs[i].metaType() != pt && !lArgs[i].convert(pt))
            kzRaise(QStringLiteral("Das Argument %1 passt nicht zur Methode \"%2\".").arg(i + 1).arg(lName));
        // Unused slots stay default-constructed, which invoke treats as absent arguments.
        a[i] = QGenericArgument(pt.name(), lArgs[i].constData());
    }
    QVariant lResult;
    QGenericReturnArgument r;
    const QMetaType rt = FMethod.returnMetaType();
    // For non-void methods, a default value of the return type is created and its storage handed
    // to invoke, which writes the result into lResult.
    if (rt.isValid() && rt.id() != QMetaType::Void) {
        lResult = QVariant(rt);
        r = QGenericReturnArgument(rt.name(), lResult.data());
    }
    // A direct connection runs the method synchronously in the calling thread, so lResult is
    // filled before it is returned.
    const bool ok = mObject.IsQObject()
        ? FMethod.invoke(static_cast<QObject *>(mObject.Ptr()), Qt::DirectConnection, r, a[0], a[1], a[2], a[3], a[4],
                         a[5], a[6], a[7], a[8], a[9])
        : FMethod.invokeOnGadget(mObject.Ptr(), r, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
    if (!ok)
        kzRaise(QStringLiteral("Die Methode \"%1\" konnte nicht aufgerufen werden.").arg(lName));
    return lResult;
}

// ---- value records ----

TkzJsonNodePtr TkzRttiPropValue::ToJson() const
{
    // Uses valueNode, so numbers and booleans keep their JSON types and empty values become null.
    TkzJsonNodePtr o = TkzJsonNode::CreateObject();
    o->Put(QStringLiteral("FName"), TkzJsonNode::CreateString(FName));
    o->Put(QStringLiteral("FNewValue"), valueNode(FNewValue));
    o->Put(QStringLiteral("FOldValue"), valueNode(FOldValue));
    return o;
}

// Both values are turned into text at construction; the constructor takes the old value before the
// new one.
TkzRttiPropString::TkzRttiPropString(const QString &mName, const QVariant &mOldValue, const QVariant &mNewValue)
    : FName(mName), FNewValue(valueText(mNewValue)), FOldValue(valueText(mOldValue))
{
}

// All three fields are written as JSON strings.
TkzJsonNodePtr TkzRttiPropString::ToJson() const
{
    TkzJsonNodePtr o = TkzJsonNode::CreateObject();
    o->Put(QStringLiteral("FName"), TkzJsonNode::CreateString(FName));
    o->Put(QStringLiteral("FNewValue"), TkzJsonNode::CreateString(FNewValue));
    o->Put(QStringLiteral("FOldValue"), TkzJsonNode::CreateString(FOldValue));
    return o;
}

// ---- registry ----

void TkzRtti::registerClass(const QString &mName, const QMetaObject *mMeta, bool mIsQObject, bool mJsonMapping,
                            std::function<void *()> mCreate, std::function<void(void *)> mDestroy)
{
    TkzRttiRegistry &r = registry();
    QMutexLocker l(&r.Lock);
    // Re-registering a name (case-insensitive) replaces the old entry. Name keeps the spelling of
    // the latest registration.
    r.ByName.insert(kzLowerAZ(mName), {mName, mMeta, mIsQObject, mJsonMapping, std::move(mCreate), std::move(mDestroy)});
    r.NameOf.insert(mMeta, mName);
}

// The lookup is case-insensitive, and unknown names are ignored.
void TkzRtti::UnregisterClass(const QString &mQualifiedName)
{
    TkzRttiRegistry &r = registry();
    QMutexLocker l(&r.Lock);
    const auto it = r.ByName.find(kzLowerAZ(mQualifiedName));
    if (it == r.ByName.end())
        return;
    // The reverse mapping for the entry's meta object is removed along with it.
    r.NameOf.remove(it->Meta);
    r.ByName.erase(it);
}

// Returns null when the name is not registered.
const QMetaObject *TkzRtti::FindClass(const QString &mQualifiedName)
{
    TkzRttiEntry e;
    return findEntry(mQualifiedName, e) ? e.Meta : nullptr;
}

QString TkzRtti::QualifiedClassName(const QMetaObject *mClass)
{
    if (!mClass)
        return QString();
    TkzRttiRegistry &r = registry();
    QMutexLocker l(&r.Lock);
    // Unregistered classes fall back to Qt's own class name.
    return r.NameOf.value(mClass, QString::fromLatin1(mClass->className()));
}

bool TkzRtti::IsRegistered(const QString &mQualifiedName) { return FindClass(mQualifiedName) != nullptr; }

// Returns false for unknown names.
bool TkzRtti::IsJsonMapped(const QString &mQualifiedName)
{
    TkzRttiEntry e;
    return findEntry(mQualifiedName, e) && e.JsonMapping;
}

// ---- properties and values ----

QList<TkzRttiProperty> TkzRtti::GetPropertiesOfClass(const QMetaObject *mClass)
{
    // Includes inherited properties in meta-object order, base classes first, but not QObject's
    // own.
    QList<TkzRttiProperty> r;
    if (!mClass)
        return r;
    for (int i = firstProperty(mClass); i < mClass->propertyCount(); ++i)
        r.append(TkzRttiProperty(mClass, mClass->property(i)));
    return r;
}

QList<TkzRttiProperty> TkzRtti::GetPropertiesOfObject(const TkzRttiObject &mObject)
{
    return GetPropertiesOfClass(mObject.Meta());
}

TkzRttiProperty TkzRtti::GetPropertyOfClassType(const QMetaObject *mClass, const QString &mPropName)
{
    // A null class or an unknown name gives a default property, which converts to false.
    if (!mClass)
        return {};
    // The name match folds A-Z, and the first match in meta-object order wins.
    for (int i = firstProperty(mClass); i < mClass->propertyCount(); ++i)
        if (kzSameTextAZ(QString::fromLatin1(mClass->property(i).name()), mPropName))
            return TkzRttiProperty(mClass, mClass->property(i));
    return {};
}

TkzRttiProperty TkzRtti::GetProperty(const TkzRttiObject &mObject, const QString &mPropName)
{
    return GetPropertyOfClassType(mObject.Meta(), mPropName);
}

TkzTypeKind TkzRtti::GetPropertyType(const TkzRttiObject &mObject, const QString &mPropName)
{
    return GetProperty(mObject, mPropName).Kind();
}

QString TkzRtti::GetPropertyClassname(const TkzRttiObject &mObject, const QString &mPropName)
{
    const TkzRttiProperty p = GetProperty(mObject, mPropName);
    // Gives the registered name of the property's class, falling back to Qt's name; non-class
    // properties give an empty string.
    return p.Kind() == tkClass ? QualifiedClassName(p.PropertyClass()) : QString();
}

const QMetaObject *TkzRtti::GetPropertyClassType(const TkzRttiObject &mObject, const QString &mPropName)
{
    return GetProperty(mObject, mPropName).PropertyClass();
}

QVariant TkzRtti::GetPropertyValue(const TkzRttiObject &mObject, const QString &mPropName)
{
    const TkzRttiProperty p = GetProperty(mObject, mPropName);
    // An unknown property gives an invalid variant instead of raising; GetValue itself can still
    // raise.
    return p ? p.GetValue(mObject) : QVariant();
}

QVariant TkzRtti::GetPropertyValueByClassAttribute(const TkzRttiObject &mObject, const QString &mPropName)
{
    // Unlike GetPropertyValue, an unknown property raises here, and the value is returned in its
    // text form.
    const TkzRttiProperty p = GetProperty(mObject, mPropName);
    if (!p)
        kzRaise(QStringLiteral("Das Attribut \"%1\" gibt es in der Klasse \"%2\" nicht.")
                    .arg(mPropName, mObject ? QString::fromLatin1(mObject.Meta()->className()) : QString()));
    return QVariant(valueText(p.GetValue(mObject)));
}

void TkzRtti::SetPropertyValue(const TkzRttiObject &mObject, const QString &mPropName, const QVariant &mValue)
{
    const TkzRttiProperty p = GetProperty(mObject, mPropName);
    // Unknown property names are ignored silently.
    if (p)
        p.SetValue(mObject, mValue);
}

void TkzRtti::SetPropertyValueByJson(const TkzRttiObject &mInstance, const QString &mPropName, const QString &mJsonName,
                                     const TkzJsonNodePtr &mObj)
{
    // Reads key mJsonName from mObj and writes it to property mPropName.
    const TkzRttiProperty p = GetProperty(mInstance, mPropName);
    const TkzJsonNodePtr m = mObj ? mObj->Get(mJsonName) : nullptr;
    QVariant v;
    // Date-time properties accept only JSON strings. Other properties take the scalar JSON value.
    // A missing key or a null, object or array node leaves v invalid, and SetValue turns that into
    // the type's default, so an absent key clears the property.
    if (p && IsDateTime(p)) {
        if (m && m->IsType(jtString))
            v = TkzDateTime::DateStrToDateTime(m->AsString(), 0);
    } else if (m) {
        switch (m->DataType()) {
        case jtBoolean: v = m->AsBoolean(); break;
        case jtDouble: v = m->AsDouble(); break;
        case jtCurrency: v = m->AsCurrency(); break;
        case jtInt: v = m->AsInteger(); break;
        case jtString: v = m->AsString(); break;
        default: break;
        }
    }
    SetPropertyValue(mInstance, mPropName, v);
}

void TkzRtti::SOValueToTValue(const QString &mPropName, const TkzJsonNodePtr &mValue, const TkzRttiObject &mObj)
{
    static const char *const lKinds[] = {"jtNull", "jtBoolean", "jtDouble", "jtCurrency",
                                         "jtInt", "jtObject", "jtArray", "jtString"};
    QVariant v;
    // A null node is treated like a JSON null.
    const TkzJsonType t = mValue ? mValue->DataType() : jtNull;
    switch (t) {
    // A JSON null leaves v invalid, which clears the property to its default value.
    case jtNull: break;
    case jtBoolean: v = mValue->AsBoolean(); break;
    case jtDouble: v = mValue->AsDouble(); break;
    case jtCurrency: v = mValue->AsCurrency(); break;
    case jtInt: v = mValue->AsInteger(); break;
    case jtString: v = mValue->AsString(); break;
    // Object and array nodes raise instead of being converted.
    default:
        kzRaise(QStringLiteral("not yet implemented: %1 (%2) - TkzRtti.SOValueToTValue")
                    .arg(QString::fromLatin1(lKinds[t]), mPropName));
    }
    SetPropertyValue(mObj, mPropName, v);
}

void TkzRtti::TValueToSOValue(const QString &mPropName, const QVariant &mValue, const TkzJsonNodePtr &mObj)
{
    // Adds the value to mObj under mPropName according to its kind; an unassigned mObj is ignored.
    if (!mObj)
        return;
    switch (KindOfValue(mValue)) {
    case tkInteger:
    case tkInt64: mObj->Put(mPropName, TkzJsonNode::CreateInt(mValue.toLongLong())); break;
    case tkChar:
    case tkString:
    case tkWChar:
    case tkLString:
    case tkWString:
    case tkUString: mObj->Put(mPropName, TkzJsonNode::CreateString(mValue.toString())); break;
    // Bool values land here because kindOfType maps Bool to tkEnumeration.
    case tkEnumeration: mObj->Put(mPropName, TkzJsonNode::CreateBoolean(mValue.toBool())); break;
    case tkFloat: mObj->Put(mPropName, TkzJsonNode::CreateDouble(mValue.toDouble())); break;
    // Class-kind values become an empty JSON object. Records, arrays and variants fall through and
    // add nothing.
    case tkClass: mObj->Put(mPropName, TkzJsonNode::CreateObject()); break;
    default: break;
    }
}

TkzTypeKind TkzRtti::KindOfValue(const QVariant &mValue) { return kindOfType(mValue.metaType()); }

bool TkzRtti::IsDateTime(const TkzRttiProperty &mProp)
{
    // Matches on TypeName, so a "kzTypeName" attribute of "TDateTime" marks a property as a
    // date-time.
    return mProp && kzSameTextAZ(mProp.TypeName(), QStringLiteral("TDateTime"));
}

// Any std::exception from GetValue, such as a class mismatch or an unreadable property, is treated
// as "not an XS date".
bool TkzRtti::IsXSDateTime(const TkzRttiProperty &mProp, const TkzRttiObject &mObject)
{
    try {
        const QVariant v = mProp.GetValue(mObject);
        if (isEmptyValue(v) || !(v.metaType().flags() & QMetaType::PointerToQObject))
            return false;
        return qobject_cast<TkzXSDateTime *>(*static_cast<QObject *const *>(v.constData())) != nullptr;
    } catch (const std::exception &) {
        return false;
    }
}

void TkzRtti::SetPropXSDateTimeValue(const TkzRttiProperty &mProp, const TkzRttiObject &mObject, const QString &mValue)
{
    // Mode 0 parses combined date-and-time text and falls back to a bare date.
    setXS(mProp, mObject, mValue, 0);
}

void TkzRtti::SetPropXSDateValue(const TkzRttiProperty &mProp, const TkzRttiObject &mObject, const QString &mValue)
{
    // Mode 1 accepts date text only.
    setXS(mProp, mObject, mValue, 1);
}

void TkzRtti::SetPropXSTimeValue(const TkzRttiProperty &mProp, const TkzRttiObject &mObject, const QString &mValue)
{
    // Mode 2 accepts time text only.
    setXS(mProp, mObject, mValue, 2);
}

// Returns -1, 0 or 1. Empty values sort before non-empty ones, and two empty values are equal; for
// example, a null pointer compared with 5 gives -1.
int TkzRtti::CompareValue(const QVariant &mLeft, const QVariant &mRight)
{
    const bool le = isEmptyValue(mLeft), re = isEmptyValue(mRight);
    if (le || re)
        return le == re ? 0 : (le ? -1 : 1);
    const QPartialOrdering o = QVariant::compare(mLeft, mRight);
    if (o == QPartialOrdering::Less)
        return -1;
    if (o == QPartialOrdering::Greater)
        return 1;
    if (o == QPartialOrdering::Equivalent)
        return 0;
    // When Qt finds no ordering (for example between unrelated types), equality is tried next, and
    // then the text forms are compared.
    if (mLeft == mRight)
        return 0;
    return QString::compare(valueText(mLeft), valueText(mRight));
}

bool TkzRtti::SameValue(const QVariant &mLeft, const QVariant &mRight) { return CompareValue(mLeft, mRight) == 0; }

QString TkzRtti::SameValue(const TkzRttiObject &, const TkzRttiObject &, const QString &) { return QString(); }

void TkzRtti::MapPropertyName(QString &mPropName, const std::shared_ptr<IkzKVMapping> &mMapping)
{
    // A null mapping leaves the name unchanged.
    if (mMapping)
        mPropName = mMapping->ValueOrKey(mPropName);
}

TkzFormatSettings TkzRtti::GetDEFormatSettings()
{
    // Starts from the German settings and pins the separators and patterns. The patterns use 'nn'
    // for minutes, which qtPattern translates; parseGerman reads them only once.
    TkzFormatSettings s = TkzFormatSettings::German();
    s.DateSeparator = QLatin1Char('.');
    s.DecimalSeparator = QLatin1Char(',');
    s.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    s.ShortTimeFormat = QStringLiteral("hh:nn:ss.zzz");
    return s;
}

// ---- names ----

QList<TkzRttiProperty> TkzRtti::ObjectProperties(const TkzRttiObject &mObject)
{
    // Keeps only readable properties with a known kind. tkInterface is never produced by
    // kindOfType, but it is excluded too.
    QList<TkzRttiProperty> r;
    for (const TkzRttiProperty &p : GetPropertiesOfObject(mObject))
        if (p.IsReadable() && p.Kind() != tkUnknown && p.Kind() != tkInterface)
            r.append(p);
    return r;
}

IkzSListPtr TkzRtti::ObjectPropertyNames(const TkzRttiObject &mObject)
{
    // An unassigned object gives a null list, not an empty one.
    if (!mObject)
        return nullptr;
    IkzSListPtr l = kzSList();
    for (const TkzRttiProperty &p : ObjectProperties(mObject))
        l->Add(p.Name());
    return l;
}

namespace {

// Collects the text of every matching attribute across the readable properties, in order.
// Properties without the attribute contribute nothing, so positions need not line up with
// ObjectPropertyNames.
IkzSListPtr attributeTexts(const TkzRttiObject &mObject, const QString &mAttr)
{
    if (!mObject)
        return nullptr;
    IkzSListPtr l = kzSList();
    for (const TkzRttiProperty &p : TkzRtti::ObjectProperties(mObject))
        for (const TkzRttiAttribute &a : p.Attributes())
            if (kzSameTextAZ(a.ClassName, mAttr))
                l->Add(a.Text);
    return l;
}

// The last matching attribute wins; the result is empty when there is none.
QString lastAttribute(const TkzRttiProperty &mProp, const QString &mAttr)
{
    QString r;
    for (const TkzRttiAttribute &a : mProp.Attributes())
        if (kzSameTextAZ(a.ClassName, mAttr))
            r = a.Text;
    return r;
}

} // namespace

IkzSListPtr TkzRtti::ObjectPropertyJsonNames(const TkzRttiObject &mObject)
{
    return attributeTexts(mObject, QStringLiteral("kzJsonNameAttribute"));
}

IkzSListPtr TkzRtti::ObjectPropertyDBNames(const TkzRttiObject &mObject)
{
    return attributeTexts(mObject, QStringLiteral("kzDBNameAttribute"));
}

QList<TkzPropDBJson> TkzRtti::ObjectPropDBJsonNames(const TkzRttiObject &mObject)
{
    QList<TkzPropDBJson> r;
    for (const TkzRttiProperty &p : ObjectProperties(mObject)) {
        const QString j = lastAttribute(p, QStringLiteral("kzJsonNameAttribute"));
        const QString d = lastAttribute(p, QStringLiteral("kzDBNameAttribute"));
        // Each entry holds property name, DB name and JSON name, with missing attributes falling
        // back to the property name.
        r.append({p.Name(), d.isEmpty() ? p.Name() : d, j.isEmpty() ? p.Name() : j});
    }
    return r;
}

QString TkzRtti::GetAttributeJsonNameOfProperty(const TkzRttiProperty &mProp)
{
    const QString j = lastAttribute(mProp, QStringLiteral("kzJsonNameAttribute"));
    return j.isEmpty() ? mProp.Name() : j;
}

QVariant TkzRtti::GetAttribValueOfProperty(const TkzRttiObject &, const QString &) { return QVariant(); }

IkzSListPtr TkzRtti::ObjectPropertyWithNameAttr(const TkzRttiObject &) { return kzSList(); }

void TkzRtti::CreatePropertyList(const TkzRttiObject &mObject, const IkzSListPtr &mList)
{
    CreatePropertyList(mObject.Meta(), mList);
}

// Lists every property of the class, including unreadable ones, unlike ObjectProperties. A null
// list is ignored.
void TkzRtti::CreatePropertyList(const QMetaObject *mClass, const IkzSListPtr &mList)
{
    if (!mList)
        return;
    for (const TkzRttiProperty &p : GetPropertiesOfClass(mClass))
        mList->Add(p.Name());
}

// Adds one "Name=value" line per readable property.
void TkzRtti::GetObjectProperties(const TkzRttiObject &mObject, const IkzSListPtr &mList)
{
    if (!mObject || !mList)
        return;
    for (const TkzRttiProperty &p : ObjectProperties(mObject)) {
        const QVariant v = p.GetValue(mObject);
        QString t;
        // Empty values are written as nil. Text kinds are quoted with inner quotes doubled, so
        // it's becomes 'it''s'; other kinds use valueText.
        if (isEmptyValue(v))
            t = QStringLiteral("nil");
        else if (isStringKind(p.Kind()))
            t = QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        else
            t = valueText(v);
        mList->Add(p.Name() + QLatin1Char('=') + t);
    }
}

void TkzRtti::ForEachProp(const QMetaObject *mClass, const TkzRttiPropProc &mProc)
{
    if (!mProc)
        return;
    for (const TkzRttiProperty &p : GetPropertiesOfClass(mClass))
        mProc(p);
}

void TkzRtti::ForEachIProp(const QMetaObject *mClass, const TkzRttiPropIProc &mProc)
{
    if (!mProc)
        return;
    int n = 0;
    for (const TkzRttiProperty &p : GetPropertiesOfClass(mClass))
        mProc(p, ++n);
}

// ---- objects and methods ----

TkzRttiObject TkzRtti::CreateObjectByClassname(const QString &mQualifiedName)
{
    TkzRttiEntry e;
    // An unregistered name, a missing factory or a factory returning null all yield a default
    // object.
    if (!findEntry(mQualifiedName, e) || !e.Create)
        return {};
    void *p = e.Create();
    if (!p)
        return {};
    // The deleter calls Destroy only while this shared flag is true. Whoever holds the flag can
    // switch destruction off, leaving the instance alive after the last reference goes.
    auto lOwned = std::make_shared<bool>(true);
    std::shared_ptr<void> lOwner(p, [lOwned, lDestroy = e.Destroy](void *q) {
        if (*lOwned)
            lDestroy(q);
    });
    return TkzRttiObject(p, e.Meta, e.IsQObject, lOwner, lOwned);
}

// Creates an instance of the class a class-kind property points to. This works only when that
// class is registered under some name.
TkzRttiObject TkzRtti::CreateObjectByClassname(const TkzRttiObject &mObject, const QString &mPropName)
{
    const TkzRttiProperty p = GetProperty(mObject, mPropName);
    if (p.Kind() != tkClass || !p.PropertyClass())
        return {};
    TkzRttiRegistry &r = registry();
    QString lName;
    {
        QMutexLocker l(&r.Lock);
        lName = r.NameOf.value(p.PropertyClass());
    }
    return lName.isEmpty() ? TkzRttiObject() : CreateObjectByClassname(lName);
}

TkzRttiMethod TkzRtti::GetMethodOfClassType(const QMetaObject *mClass, const QString &mMethodName)
{
    if (!mClass)
        return {};
    // Only invokable methods and slots are considered; signals and constructors are not. The first
    // case-insensitive name match wins, so among overloads the first in meta-object order is
    // returned.
    for (int i = firstMethod(mClass); i < mClass->methodCount(); ++i) {
        const QMetaMethod m = mClass->method(i);
        if ((m.methodType() == QMetaMethod::Method || m.methodType() == QMetaMethod::Slot) &&
            kzSameTextAZ(QString::fromLatin1(m.name()), mMethodName))
            return TkzRttiMethod(mClass, m);
    }
    return {};
}

TkzRttiMethod TkzRtti::GetMethodOfProperty(const TkzRttiProperty &mProp, const QString &mMethodName)
{
    return GetMethodOfClassType(mProp.PropertyClass(), mMethodName);
}

bool TkzRtti::MethodExists(const QMetaObject *mClass, const QString &mMethodName, TkzRttiMethod &mMethod)
{
    // mMethod is always overwritten, even when nothing is found.
    mMethod = GetMethodOfClassType(mClass, mMethodName);
    return bool(mMethod);
}

QVariant TkzRtti::InvokeMethod(const TkzRttiObject &mObject, const QString &mMethodName, const QVariantList &mArgs)
{
    const TkzRttiMethod m = GetMethodOfClassType(mObject.Meta(), mMethodName);
    // An unknown method name gives an invalid variant instead of raising.
    return m ? m.Invoke(mObject, mArgs) : QVariant();
}

// ---- comparing and copying ----

void TkzRtti::CopySameProperties(const TkzRttiObject &mSourceObject, const TkzRttiObject &mTargetObject, const QString &)
{
    // Copies same-named properties from source to target; the third argument is ignored.
    requireBoth(mSourceObject, mTargetObject);
    for (const TkzRttiProperty &sp : GetPropertiesOfObject(mSourceObject)) {
        // The target property is looked up by the source property's name, case-insensitively.
        // Target writability is checked only inside SetValue, which raises on failure.
        const TkzRttiProperty tp = GetProperty(mTargetObject, sp.Name());
        if (!tp || !sp.IsReadable() || !sp.IsWritable())
            continue;
        // Class, pointer, interface, procedure and unknown kinds are skipped, so object references
        // are never shared between the two objects.
        switch (sp.Kind()) {
        case tkUnknown:
        case tkClass:
        case tkInterface:
        case tkClassRef:
        case tkPointer:
        case tkProcedure: continue;
        default: break;
        }
        if (kzSameTextAZ(sp.Name(), QStringLiteral("Name")) || kzSameTextAZ(sp.Name(), QStringLiteral("WindowProc")))
            continue;
        tp.SetValue(mTargetObject, sp.GetValue(mSourceObject));
    }
}

void TkzRtti::CopyPropertyValues(const TkzRttiObject &mSource, const TkzRttiObject &mDest,
                                 const std::shared_ptr<IkzKVMapping> &mMap)
{
    // Without a mapping this behaves like CopySameProperties. With one, each pair maps a source
    // property name to a destination property name, and names missing on either side are skipped.
    // Mapped properties are copied without any kind filter.
    requireBoth(mSource, mDest);
    if (!mMap) {
        CopySameProperties(mSource, mDest, QString());
        return;
    }
    for (const TkzKVPair &lPair : mMap->Dic()) {
        const TkzRttiProperty sp = GetProperty(mSource, lPair.first);
        if (!sp)
            continue;
        const QVariant v = sp.GetValue(mSource);
        const TkzRttiProperty tp = GetProperty(mDest, lPair.second);
        if (tp)
            tp.SetValue(mDest, v);
    }
}

namespace {

// Compares two objects property by property. mSame chooses whether equal or differing properties
// are listed, and each item is built from (name, old value, new value).
template <class TItem>
QList<TItem> compareLists(const TkzRttiObject &mOld, const TkzRttiObject &mNew, bool mSame)
{
    requireBoth(mOld, mNew);
    QList<TItem> r;
    // Properties come from the old object's class. GetValue on the new object raises when its
    // class does not derive from that class.
    for (const TkzRttiProperty &p : TkzRtti::ObjectProperties(mOld)) {
        const QVariant o = p.GetValue(mOld);
        const QVariant n = p.GetValue(mNew);
        if (TkzRtti::SameValue(o, n) == mSame)
            r.append(TItem(p.Name(), o, n));
    }
    return r;
}

} // namespace

QList<TkzRttiPropValue> TkzRtti::CreateObjectSameValueList(const TkzRttiObject &mOldObject, const TkzRttiObject &mNewObject)
{
    return compareLists<TkzRttiPropValue>(mOldObject, mNewObject, true);
}

QList<TkzRttiPropValue> TkzRtti::CreateObjectDivValueList(const TkzRttiObject &mOldObject, const TkzRttiObject &mNewObject)
{
    return compareLists<TkzRttiPropValue>(mOldObject, mNewObject, false);
}

QList<TkzRttiPropString> TkzRtti::CreateObjectDivValueListStr(const TkzRttiObject &mOldObject,
                                                              const TkzRttiObject &mNewObject)
{
    return compareLists<TkzRttiPropString>(mOldObject, mNewObject, false);
}

std::unique_ptr<QList<TkzRttiPropString>> TkzRtti::CreateObjectDivStrValueObjectList(const TkzRttiObject &mOldObject,
                                                                                     const TkzRttiObject &mNewObject)
{
    // Same list as CreateObjectDivValueListStr, returned on the heap with the caller as sole
    // owner.
    return std::make_unique<QList<TkzRttiPropString>>(CreateObjectDivValueListStr(mOldObject, mNewObject));
}

void TkzRtti::CompareObjectValues(const TkzRttiObject &mOldObject, const TkzRttiObject &)
{
    for (const TkzRttiProperty &p : ObjectProperties(mOldObject))
        Q_UNUSED(p);
}

TkzJsonNodePtr TkzRtti::ToJson() const { return TkzJsonNode::CreateObject(); }

} // namespace kz
