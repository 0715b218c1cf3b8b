// TkzRtti: work on objects through Qt's meta-object system. Types that take part are Q_GADGET
// or Q_OBJECT classes with Q_PROPERTYs, registered by qualified name ("Unit.TClass") for
// creation by name. Property attributes are class infos:
//   Q_CLASSINFO("kzJsonNameAttribute:<property>", "<json member name>")
//   Q_CLASSINFO("kzDBNameAttribute:<property>", "<column name>")
//   Q_CLASSINFO("kzTypeName:<property>", "TDateTime" | "TDate" | "TTime")  (double properties)
// QObject's own properties (objectName) do not take part. List-valued properties (QList,
// QStringList, QVariantList) stand for collections. Values are QVariants; an invalid one is empty.
#pragma once

#include "Common/commonexport.h"

#include "Common/base/kzformat.h"
#include "Common/base/kztypes.h"

#include <QList>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <type_traits>

namespace kz {

class IkzSList;
class IkzKVMapping;
class TkzJsonNode;
using TkzJsonNodePtr = std::shared_ptr<TkzJsonNode>;

enum TkzTypeKind {
    tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod, tkWChar,
    tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64, tkDynArray, tkUString,
    tkClassRef, tkPointer, tkProcedure
};

// An instance of a participating type: a pointer with its meta-object. Objects made by
// CreateObjectByClassname own their instance (freed with the last copy of the handle).
class ZT_COMMON_EXPORT TkzRttiObject
{
public:
    TkzRttiObject() = default;
    TkzRttiObject(std::nullptr_t) {}
    template <class T>
    TkzRttiObject(T *mInstance)
    {
        if (!mInstance)
            return;
        if constexpr (std::is_base_of_v<QObject, T>) {
            QObject *o = const_cast<QObject *>(static_cast<const QObject *>(mInstance));
            FPtr = o;
            FMeta = o->metaObject();
            FIsQObject = true;
        } else {
            FPtr = const_cast<std::remove_const_t<T> *>(mInstance);
            FMeta = &T::staticMetaObject;
        }
    }
    // mOwned (may be none): while true, the last copy of the handle frees the instance.
    TkzRttiObject(void *mInstance, const QMetaObject *mMeta, bool mIsQObject, std::shared_ptr<void> mOwner = {},
                  std::shared_ptr<bool> mOwned = {})
        : FPtr(mInstance), FMeta(mInstance ? mMeta : nullptr), FIsQObject(mIsQObject), FOwner(std::move(mOwner)),
          FOwned(std::move(mOwned))
    {
    }

    void *Ptr() const { return FPtr; }
    const QMetaObject *Meta() const { return FMeta; }
    bool IsQObject() const { return FIsQObject; }
    explicit operator bool() const { return FPtr && FMeta; }
    bool Owns() const { return FOwner && (!FOwned || *FOwned); }
    // Hands the instance over to the caller (every copy of the handle stops owning it).
    void *Release()
    {
        if (FOwned)
            *FOwned = false;
        return FPtr;
    }
    // The instance as T when its class is T or derives from it; else none.
    template <class T>
    T *As() const
    {
        if (!FPtr || !FMeta || !FMeta->inherits(&T::staticMetaObject))
            return nullptr;
        if constexpr (std::is_base_of_v<QObject, T>)
            return FIsQObject ? static_cast<T *>(static_cast<QObject *>(FPtr)) : nullptr;
        else
            return FIsQObject ? nullptr : static_cast<T *>(FPtr);
    }
private:
    void *FPtr = nullptr;
    const QMetaObject *FMeta = nullptr;
    bool FIsQObject = false;
    std::shared_ptr<void> FOwner;
    std::shared_ptr<bool> FOwned;
};

struct ZT_COMMON_EXPORT TkzRttiAttribute
{
    QString ClassName;
    QString Text;
};

class ZT_COMMON_EXPORT TkzRttiProperty
{
public:
    TkzRttiProperty() = default;
    TkzRttiProperty(const QMetaObject *mClass, const QMetaProperty &mProp);

    explicit operator bool() const { return FClass != nullptr; }
    QString Name() const;
    TkzTypeKind Kind() const;
    // The declared type name: the kzTypeName class info, else the Qt type name.
    QString TypeName() const;
    bool IsReadable() const;
    bool IsWritable() const;
    QList<TkzRttiAttribute> Attributes() const;
    // For class-kind properties: the class the pointer points to; else none.
    const QMetaObject *PropertyClass() const;
    // Raises for an object that is not of the property's class.
    QVariant GetValue(const TkzRttiObject &mObject) const;
    // An empty value writes the property's empty value (no object, 0, empty text). A value that
    // does not convert, or a property that cannot be written, raises EkzException.
    void SetValue(const TkzRttiObject &mObject, const QVariant &mValue) const;
    const QMetaProperty &MetaProperty() const { return FProp; }
    const QMetaObject *OwnerClass() const { return FClass; }

private:
    const QMetaObject *FClass = nullptr;
    QMetaProperty FProp;
};

class ZT_COMMON_EXPORT TkzRttiMethod
{
public:
    TkzRttiMethod() = default;
    TkzRttiMethod(const QMetaObject *mClass, const QMetaMethod &mMethod) : FClass(mClass), FMethod(mMethod) {}
    explicit operator bool() const { return FClass != nullptr; }
    QString Name() const { return QString::fromLatin1(FMethod.name()); }
    // Q_INVOKABLE methods only; arguments are converted to the parameter types (raises when not).
    QVariant Invoke(const TkzRttiObject &mObject, const QVariantList &mArgs) const;

private:
    const QMetaObject *FClass = nullptr;
    QMetaMethod FMethod;
};

struct ZT_COMMON_EXPORT TkzPropDBJson
{
    QString prop;
    QString db;
    QString json;
};

class ZT_COMMON_EXPORT TkzRttiPropValue
{
public:
    TkzRttiPropValue(const QString &mName, const QVariant &mOldValue, const QVariant &mNewValue)
        : FName(mName), FNewValue(mNewValue), FOldValue(mOldValue)
    {
    }
    QString Name() const { return FName; }
    QVariant NewValue() const { return FNewValue; }
    QVariant OldValue() const { return FOldValue; }
    TkzJsonNodePtr ToJson() const;

private:
    QString FName;
    QVariant FNewValue;
    QVariant FOldValue;
};

class ZT_COMMON_EXPORT TkzRttiPropString
{
public:
    TkzRttiPropString(const QString &mName, const QVariant &mOldValue, const QVariant &mNewValue);
    QString Name() const { return FName; }
    QString NewValue() const { return FNewValue; }
    QString OldValue() const { return FOldValue; }
    TkzJsonNodePtr ToJson() const;

private:
    QString FName;
    QString FNewValue;
    QString FOldValue;
};

// The date-time, date and time classes of web-service records (class-kind properties).
// A new one made by SetPropXS...Value becomes a child of the record when that is a QObject.
class ZT_COMMON_EXPORT TkzXSDateTime : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double AsDateTime READ AsDateTime WRITE SetAsDateTime)
public:
    Q_INVOKABLE explicit TkzXSDateTime(QObject *mParent = nullptr) : QObject(mParent) {}
    TDateTime AsDateTime() const { return FValue; }
    void SetAsDateTime(TDateTime mValue) { FValue = mValue; }

private:
    TDateTime FValue = 0;
};

class ZT_COMMON_EXPORT TkzXSDate : public TkzXSDateTime
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TkzXSDate(QObject *mParent = nullptr) : TkzXSDateTime(mParent) {}
};

class ZT_COMMON_EXPORT TkzXSTime : public TkzXSDateTime
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TkzXSTime(QObject *mParent = nullptr) : TkzXSDateTime(mParent) {}
};

using TkzRttiPropProc = std::function<void(const TkzRttiProperty &mProp)>;
using TkzRttiPropIProc = std::function<void(const TkzRttiProperty &mProp, int mNr)>;

class ZT_COMMON_EXPORT TkzRtti
{
public:
    // ---- registry of participating types ----
    // mJsonMapping: the class may be created from received JSON ("@xdata.type").
    template <class T>
    static void RegisterClass(const QString &mQualifiedName, bool mJsonMapping = true)
    {
        static_assert(std::is_default_constructible_v<T>, "participating types need a default constructor");
        if constexpr (std::is_base_of_v<QObject, T>)
            registerClass(mQualifiedName, &T::staticMetaObject, true, mJsonMapping,
                          [] { return static_cast<void *>(static_cast<QObject *>(new T)); },
                          [](void *p) { delete static_cast<QObject *>(p); });
        else
            registerClass(mQualifiedName, &T::staticMetaObject, false, mJsonMapping,
                          [] { return static_cast<void *>(new T); },
                          [](void *p) { delete static_cast<T *>(p); });
    }
    static void UnregisterClass(const QString &mQualifiedName);
    // The registered class of that name (A-Z case ignored), or none.
    static const QMetaObject *FindClass(const QString &mQualifiedName);
    // The registered name; the C++ class name for a type that is not registered.
    static QString QualifiedClassName(const QMetaObject *mClass);
    static bool IsRegistered(const QString &mQualifiedName);
    static bool IsJsonMapped(const QString &mQualifiedName);

    // ---- properties and values ----
    static QList<TkzRttiProperty> GetPropertiesOfObject(const TkzRttiObject &mObject);
    static QList<TkzRttiProperty> GetPropertiesOfClass(const QMetaObject *mClass);
    // Names compare ignoring A-Z case.
    static TkzRttiProperty GetProperty(const TkzRttiObject &mObject, const QString &mPropName);
    static TkzRttiProperty GetPropertyOfClassType(const QMetaObject *mClass, const QString &mPropName);
    static TkzTypeKind GetPropertyType(const TkzRttiObject &mObject, const QString &mPropName);
    static QString GetPropertyClassname(const TkzRttiObject &mObject, const QString &mPropName);
    static const QMetaObject *GetPropertyClassType(const TkzRttiObject &mObject, const QString &mPropName);
    static QVariant GetPropertyValue(const TkzRttiObject &mObject, const QString &mPropName);
    // Raises "Das Attribut "%s" gibt es in der Klasse "%s" nicht."
    static QVariant GetPropertyValueByClassAttribute(const TkzRttiObject &mObject, const QString &mPropName);
    static void SetPropertyValue(const TkzRttiObject &mObject, const QString &mPropName, const QVariant &mValue);
    static void SetPropertyValueByJson(const TkzRttiObject &mInstance, const QString &mPropName,
                                       const QString &mJsonName, const TkzJsonNodePtr &mObj);
    static void SOValueToTValue(const QString &mPropName, const TkzJsonNodePtr &mValue, const TkzRttiObject &mObj);
    static void TValueToSOValue(const QString &mPropName, const QVariant &mValue, const TkzJsonNodePtr &mObj);
    static bool IsDateTime(const TkzRttiProperty &mProp);
    static bool IsXSDateTime(const TkzRttiProperty &mProp, const TkzRttiObject &mObject);
    static void SetPropXSDateTimeValue(const TkzRttiProperty &mProp, const TkzRttiObject &mObject, const QString &mValue);
    static void SetPropXSDateValue(const TkzRttiProperty &mProp, const TkzRttiObject &mObject, const QString &mValue);
    static void SetPropXSTimeValue(const TkzRttiProperty &mProp, const TkzRttiObject &mObject, const QString &mValue);
    // Negative, 0 or positive; an empty value sorts first; values that do not compare by their texts.
    static int CompareValue(const QVariant &mLeft, const QVariant &mRight);
    static bool SameValue(const QVariant &mLeft, const QVariant &mRight);
    // Not computed yet: always the empty text.
    static QString SameValue(const TkzRttiObject &mLeft, const TkzRttiObject &mRight, const QString &mPropName);
    static void MapPropertyName(QString &mPropName, const std::shared_ptr<IkzKVMapping> &mMapping);
    static TkzFormatSettings GetDEFormatSettings();
    // The kind of a value, as the kind of a property of its type.
    static TkzTypeKind KindOfValue(const QVariant &mValue);

    // ---- names ----
    static QList<TkzRttiProperty> ObjectProperties(const TkzRttiObject &mObject);
    static std::shared_ptr<IkzSList> ObjectPropertyNames(const TkzRttiObject &mObject);
    static std::shared_ptr<IkzSList> ObjectPropertyJsonNames(const TkzRttiObject &mObject);
    static std::shared_ptr<IkzSList> ObjectPropertyDBNames(const TkzRttiObject &mObject);
    static QList<TkzPropDBJson> ObjectPropDBJsonNames(const TkzRttiObject &mObject);
    static QString GetAttributeJsonNameOfProperty(const TkzRttiProperty &mProp);
    // Not computed yet: always an empty container.
    static QVariant GetAttribValueOfProperty(const TkzRttiObject &mInstance, const QString &mAttribName);
    // The attribute kind it reports is not defined yet: always an empty list.
    static std::shared_ptr<IkzSList> ObjectPropertyWithNameAttr(const TkzRttiObject &mObject);
    static void CreatePropertyList(const TkzRttiObject &mObject, const std::shared_ptr<IkzSList> &mList);
    static void CreatePropertyList(const QMetaObject *mClass, const std::shared_ptr<IkzSList> &mList);
    static void GetObjectProperties(const TkzRttiObject &mObject, const std::shared_ptr<IkzSList> &mList);
    static void ForEachProp(const QMetaObject *mClass, const TkzRttiPropProc &mProc);
    static void ForEachIProp(const QMetaObject *mClass, const TkzRttiPropIProc &mProc);

    // ---- objects and methods ----
    // A new, owned instance of a registered class; none for a name that is not registered.
    static TkzRttiObject CreateObjectByClassname(const QString &mQualifiedName);
    // The same for the class of a class-kind property.
    static TkzRttiObject CreateObjectByClassname(const TkzRttiObject &mObject, const QString &mPropName);
    static TkzRttiMethod GetMethodOfClassType(const QMetaObject *mClass, const QString &mMethodName);
    static TkzRttiMethod GetMethodOfProperty(const TkzRttiProperty &mProp, const QString &mMethodName);
    static bool MethodExists(const QMetaObject *mClass, const QString &mMethodName, TkzRttiMethod &mMethod);
    // Empty when the class has no such method.
    static QVariant InvokeMethod(const TkzRttiObject &mObject, const QString &mMethodName, const QVariantList &mArgs);

    // ---- comparing and copying ----
    // Raises "Both objects must be assigned" when either is absent. mExcluded is not read.
    static void CopySameProperties(const TkzRttiObject &mSourceObject, const TkzRttiObject &mTargetObject,
                                   const QString &mExcluded = QString());
    static void CopyPropertyValues(const TkzRttiObject &mSource, const TkzRttiObject &mDest,
                                   const std::shared_ptr<IkzKVMapping> &mMap);
    static QList<TkzRttiPropValue> CreateObjectSameValueList(const TkzRttiObject &mOldObject, const TkzRttiObject &mNewObject);
    static QList<TkzRttiPropValue> CreateObjectDivValueList(const TkzRttiObject &mOldObject, const TkzRttiObject &mNewObject);
    static QList<TkzRttiPropString> CreateObjectDivValueListStr(const TkzRttiObject &mOldObject,
                                                                const TkzRttiObject &mNewObject);
    static std::unique_ptr<QList<TkzRttiPropString>> CreateObjectDivStrValueObjectList(const TkzRttiObject &mOldObject,
                                                                                       const TkzRttiObject &mNewObject);
    // Walks the old object's properties; compares and changes nothing yet.
    static void CompareObjectValues(const TkzRttiObject &mOldObject, const TkzRttiObject &mNewObject);

    // The helper's own serialisation: it has no fields, so an empty object.
    TkzJsonNodePtr ToJson() const;

private:
    static void registerClass(const QString &mName, const QMetaObject *mMeta, bool mIsQObject, bool mJsonMapping,
                              std::function<void *()> mCreate, std::function<void(void *)> mDestroy);
};

// Registers T (an unqualified class name in the current namespace) under mName when the library
// or program is loaded.
#define KZ_RTTI_REGISTER(T, mName) \
    static const bool kzRttiRegistered_##T = (::kz::TkzRtti::RegisterClass<T>(QStringLiteral(mName)), true)

} // namespace kz
