// The operation catalogue of the campus web service at run time: every port with its segment,
// factory, service and path stem, every operation with its parameters and result, as the
// tables of pq7ports.h give them.
//
//   const kzweb::pq7::TPq7PortInfo *p = kzweb::pq7::TPq7Catalogue::Find("ProfileAddressPortType");
//   const kzweb::pq7::TPq7OperationInfo *op = p->Find("saveProfileAddress");
//   op->SoapAction(lRoot)   // root + "profileAddress/" + "saveProfileAddress"
#pragma once

#include "webclients/webclientsexport.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace kzweb::pq7 {

// The namespace an element is registered in: none (unqualified), the schema namespace of the
// port's own segment, or that of "core" or "financial".
enum class TPq7ElementNs { None, Schema, Core, Financial };

struct ZT_WEBCLIENTS_EXPORT TPq7ParamInfo
{
    QString Name;      // as in the signature, e.g. "name_"
    QString Element;   // the element it travels as, e.g. "name"
    TPq7ElementNs Ns = TPq7ElementNs::None;
    QString ItemName;  // array items
};

struct ZT_WEBCLIENTS_EXPORT TPq7ResultInfo
{
    bool Void = true;
    QString Element;  // "as" name of a registered result, "return" or "message" for a scalar
    TPq7ElementNs Ns = TPq7ElementNs::None;
    QString ItemName;
};

struct ZT_WEBCLIENTS_EXPORT TPq7OperationInfo
{
    QString Name;      // as in the interface, e.g. "delete_"
    QString WireName;  // e.g. "delete"
    QString Port;
    QString Segment;
    std::vector<TPq7ParamInfo> Params;
    TPq7ResultInfo Result;
    bool Called = false;  // called by the client objects

    // The SOAP action: port namespace + operation name.
    QString SoapAction(const QString &mRoot) const { return mRoot + Segment + "/" + WireName; }
    // The namespace of an element of this operation.
    QString NamespaceOf(TPq7ElementNs mNs, const QString &mRoot) const;
};

struct ZT_WEBCLIENTS_EXPORT TPq7PortInfo
{
    QString Name;
    QString Segment;
    QString Factory;  // empty when no factory addresses the port
    QString Service;
    QString Stem;
    std::vector<TPq7OperationInfo> Operations;

    const TPq7OperationInfo *Find(QStringView mName) const;
    QString Namespace(const QString &mRoot) const { return mRoot + Segment + "/"; }
};

class ZT_WEBCLIENTS_EXPORT TPq7Catalogue
{
public:
    static const std::vector<TPq7PortInfo> &Ports();
    static const TPq7PortInfo *Find(QStringView mPort);
    // The default namespace root of the service, used until a WSDL names another.
    static QString DefaultNamespaceRoot();
};

} // namespace kzweb::pq7
