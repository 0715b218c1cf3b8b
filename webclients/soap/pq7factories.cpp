/*
 * Gives each addressed port a hidden proxy class and a public factory, both expanded from the
 * PQ7_FACTORIES list. Each proxy overrides every operation of its port's table by forwarding to
 * one TPq7PortProxy member, which is built from the port's catalogue entry and the session. A
 * factory creates the proxy, connects it with its useWsdl and address arguments, and only then
 * returns it as the port interface.
 */
#include "webclients/soap/pq7factories.h"

#include "webclients/soap/pq7proxy.h"

namespace kzweb::pq7 {

namespace {

// Prepends a comma to a parenthesised argument list: PQ7_FWD (username, password) gives ",
// username, password" and PQ7_FWD () gives nothing, so Invoke<R>(lOp) gets no trailing comma.
#define PQ7_FWD(...) __VA_OPT__(, ) __VA_ARGS__
// The operation info is looked up by name on the first call only; the static reference then serves
// every later call on any instance of the class.
#define PQ7_PROXY_OP(R, name, SIG, ARGS, PARAMS, RESULT, USED)                                                     \
    R name SIG override                                                                                            \
    {                                                                                                              \
        static const TPq7OperationInfo &lOp = FProxy.Op(#name);                                                    \
        return FProxy.Invoke<R>(lOp PQ7_FWD ARGS);                                                                 \
    }
#define PQ7_PROXY_CLASS(Port)                                                                                      \
    class Port##Proxy final : public Port                                                                          \
    {                                                                                                              \
    public:                                                                                                        \
        explicit Port##Proxy(std::shared_ptr<TPq7Session> mSession)                                                \
            : FProxy(*TPq7Catalogue::Find(QStringLiteral(#Port)), std::move(mSession))                             \
        {                                                                                                          \
        }                                                                                                          \
        TPq7PortProxy FProxy;                                                                                      \
        PQ7_PORT_##Port(PQ7_PROXY_OP)                                                                              \
    };

PQ7_FACTORIES(PQ7_PROXY_CLASS)

} // namespace

// If Connect raises, the unconnected proxy is freed and the factory returns nothing.
#define PQ7_FACTORY_DEFINE(Port)                                                                                   \
    std::shared_ptr<Port> Get##Port(bool useWsdl, const QString &address, std::shared_ptr<TPq7Session> session)    \
    {                                                                                                              \
        auto lProxy = std::make_shared<Port##Proxy>(std::move(session));                                           \
        lProxy->FProxy.Connect(useWsdl, address);                                                                  \
        return lProxy;                                                                                             \
    }

PQ7_FACTORIES(PQ7_FACTORY_DEFINE)

} // namespace kzweb::pq7
