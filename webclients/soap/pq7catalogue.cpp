/*
 * Builds, once per process, the run-time catalogue of ports and operations by expanding the
 * PQ7_PORTS and PQ7_PORT_<Port> tables of pq7ports.h, and answers lookups into it. Each table row
 * becomes a TPq7OperationInfo through makeOperation. makeOperation parses the stringised argument
 * list and the registration texts into descriptions of the parameters and the result. Ports()
 * holds the vector in a function-local static, so pointers returned by either Find stay valid for
 * the rest of the program.
 */
#include "webclients/soap/pq7catalogue.h"

#include "webclients/soap/pq7ports.h"

#include <QStringList>

namespace kzweb::pq7 {

namespace {

// "a, b" of the stringised argument list.
QStringList argNames(const char *mArgs)
{
    // mArgs is the stringised argument list with its parentheses, e.g. "(name_, ids)"; the outer
    // two characters are cut and the rest split at commas into {"name_", "ids"}, while "()" gives
    // no names.
    QString lText = QString::fromLatin1(mArgs);
    lText = lText.mid(1, lText.size() - 2);
    QStringList lNames;
    for (const QString &lName : lText.split(',', Qt::SkipEmptyParts))
        lNames << lName.trimmed();
    return lNames;
}

// "ns[/items][@element]"
void parseRegistration(const QString &mText, TPq7ElementNs &mNs, QString &mItems, QString &mElement)
{
    // Example: "core/item@list" sets mElement "list", mItems "item" and mNs Core; "schema" alone
    // sets only mNs; absent parts leave mItems and mElement as the caller had them, and an unknown
    // word gives None.
    QString lText = mText;
    const int lAt = lText.indexOf('@');
    if (lAt >= 0) {
        mElement = lText.mid(lAt + 1);
        lText = lText.left(lAt);
    }
    const int lSlash = lText.indexOf('/');
    if (lSlash >= 0) {
        mItems = lText.mid(lSlash + 1);
        lText = lText.left(lSlash);
    }
    mNs = lText == u"schema"      ? TPq7ElementNs::Schema
          : lText == u"core"      ? TPq7ElementNs::Core
          : lText == u"financial" ? TPq7ElementNs::Financial
                                  : TPq7ElementNs::None;
}

TPq7OperationInfo makeOperation(const char *mPort, const char *mSegment, const char *mName, const char *mArgs,
                                const char *mParams, const char *mResult, bool mVoid, bool mCalled)
{
    TPq7OperationInfo lOp;
    lOp.Name = QString::fromLatin1(mName);
    // One trailing underscore is dropped for the wire name: "delete_" becomes "delete", other
    // names stay unchanged.
    lOp.WireName = lOp.Name.endsWith('_') ? lOp.Name.left(lOp.Name.size() - 1) : lOp.Name;
    lOp.Port = QString::fromLatin1(mPort);
    lOp.Segment = QString::fromLatin1(mSegment);
    lOp.Called = mCalled;
    QHash<QString, QString> lRegs;
    // mParams is a space-separated list of "name=registration" entries, e.g. "name_=core
    // ids=schema/id", keyed by the signature spelling of the parameter.
    for (const QString &lEntry : QString::fromLatin1(mParams).split(' ', Qt::SkipEmptyParts)) {
        const int lEq = lEntry.indexOf('=');
        lRegs.insert(lEntry.left(lEq), lEntry.mid(lEq + 1));
    }
    for (const QString &lName : argNames(mArgs)) {
        TPq7ParamInfo lParam;
        lParam.Name = lName;
        lParam.Element = lName.endsWith('_') ? lName.left(lName.size() - 1) : lName;
        // A parameter not named in mParams keeps Ns None and travels unqualified under its name
        // minus a trailing underscore.
        if (lRegs.contains(lName))
            parseRegistration(lRegs.value(lName), lParam.Ns, lParam.ItemName, lParam.Element);
        lOp.Params.push_back(lParam);
    }
    lOp.Result.Void = mVoid;
    if (!mVoid) {
        const QString lResult = QString::fromLatin1(mResult);
        const int lEq = lResult.indexOf('=');
        // "return" stays unless mResult names an element: "items=core/item" gives Element "items",
        // Ns Core, ItemName "item"; a text without "=" only sets namespace and items, and an "@"
        // part overrides the element either way.
        lOp.Result.Element = QStringLiteral("return");
        if (lEq >= 0) {
            lOp.Result.Element = lResult.left(lEq);
            parseRegistration(lResult.mid(lEq + 1), lOp.Result.Ns, lOp.Result.ItemName, lOp.Result.Element);
        } else if (!lResult.isEmpty()) {
            parseRegistration(lResult, lOp.Result.Ns, lOp.Result.ItemName, lOp.Result.Element);
        }
    }
    return lOp;
}

template <class R>
constexpr bool isVoid()
{
    return std::is_void_v<R>;
}

// Expands one operation row inside a PQ7_PORT_INFO block, using that block's lPort, lPortName and
// lSegment and stringising the name and argument list.
#define PQ7_OP_INFO(R, name, SIG, ARGS, PARAMS, RESULT, USED)                                                     \
    lPort.Operations.push_back(                                                                                    \
        makeOperation(lPortName, lSegment, #name, #ARGS, PARAMS, RESULT, isVoid<R>(), USED));
// A factory written as none is stored empty; the port's operation table is expanded before the
// port is moved into lAll, so operations keep their table order.
#define PQ7_PORT_INFO(Port, aSegment, aFactory, aService, aStem)                                                       \
    {                                                                                                              \
        const char *lPortName = #Port;                                                                             \
        const char *lSegment = aSegment;                                                                            \
        TPq7PortInfo lPort;                                                                                        \
        lPort.Name = QString::fromLatin1(lPortName);                                                               \
        lPort.Segment = QString::fromLatin1(lSegment);                                                             \
        lPort.Factory = QString::fromLatin1(#aFactory) == u"none" ? QString() : QString::fromLatin1(#aFactory);     \
        lPort.Service = QString::fromLatin1(aService);                                                              \
        lPort.Stem = QString::fromLatin1(aStem);                                                                    \
        PQ7_PORT_##Port(PQ7_OP_INFO) lAll.push_back(std::move(lPort));                                             \
    }

std::vector<TPq7PortInfo> buildPorts()
{
    std::vector<TPq7PortInfo> lAll;
    PQ7_PORTS(PQ7_PORT_INFO)
    return lAll;
}

} // namespace

#define PQ7_DEFINE_PORT_DTOR(Port, Segment, Factory, Service, Stem) Port::~Port() = default;
PQ7_PORTS(PQ7_DEFINE_PORT_DTOR)

QString TPq7OperationInfo::NamespaceOf(TPq7ElementNs mNs, const QString &mRoot) const
{
    switch (mNs) {
    case TPq7ElementNs::None:
        return {};
    case TPq7ElementNs::Schema:
        // Example: root "R/" and segment "profileAddress" give "R/profileAddress/schema"; Core and
        // Financial ignore the segment.
        return mRoot + Segment + "/schema";
    case TPq7ElementNs::Core:
        return mRoot + "core/schema";
    case TPq7ElementNs::Financial:
        return mRoot + "financial/schema";
    }
    return {};
}

const TPq7OperationInfo *TPq7PortInfo::Find(QStringView mName) const
{
    // Linear search by Name, the interface spelling, so "delete_" is found and "delete" is not;
    // the first match wins.
    for (const TPq7OperationInfo &lOp : Operations)
        if (lOp.Name == mName)
            return &lOp;
    return nullptr;
}

const std::vector<TPq7PortInfo> &TPq7Catalogue::Ports()
{
    // Built on the first call; the language initialises this static exactly once, even with
    // concurrent callers.
    static const std::vector<TPq7PortInfo> lAll = buildPorts();
    return lAll;
}

const TPq7PortInfo *TPq7Catalogue::Find(QStringView mPort)
{
    for (const TPq7PortInfo &lPort : Ports())
        if (lPort.Name == mPort)
            return &lPort;
    return nullptr;
}

QString TPq7Catalogue::DefaultNamespaceRoot()
{
    return QStringLiteral("http://pq7.campus.local/soap/");
}

} // namespace kzweb::pq7
