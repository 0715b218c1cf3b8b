#!/usr/bin/python3
"""A stand-in of the campus web service for the tests (standard library only).

Serves the twelve WSDL documents at GET /soap/<stem>.wsdl and the ports at POST /soap/<stem>
(SOAP 1.1, RPC/literal). Each request is checked: Content-Type, the SOAPAction header, the
namespace of the operation wrapper, the namespaces of registered parameters, the attribute
names and values of records, and the PHPSESSID cookie of a live login (all but login).
The data comes from a JSON seed and lives in memory.

Control paths (tests): GET /__requests (the received requests as JSON; posts with
method, path, host, clientPort, soapAction, cookie, contentType, body, operation), POST /__reset,
POST /__inject {"op": name, "mode": "fault"|"http503"|"delay"|"nil"|"empty"|"otherid", "count": n, "seconds": s,
"id": i} ("nil": an answer without a result, "empty": an empty result, "otherid": the record sent
back with the id i, default 9999; none of them runs the operation),
POST /__config {"badLogin": "empty"|"fault", "root": namespace root}.

Usage: campussoap.py --port-file F [--port 0] [--seed seed.json] [--tls CERT KEY] [--root URI]

To serve another operation, add a method op_<operation>(args) to Service: args maps the
parameter names to their values (text for scalars, a dict of attributes for records, a list for
arrays); it returns the result value (text, a dict, a list of dicts) or None; raise Fault for a
SOAP fault. New seed tables go into seed.json.
"""
import argparse
import base64
import copy
import html
import json
import os
import secrets
import ssl
import sys
import threading
import time
import xml.etree.ElementTree as ET
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from catalogue import ARRAYS, PORTS, TYPES  # noqa: E402

SOAP_ENV = 'http://schemas.xmlsoap.org/soap/envelope/'
XSI = 'http://www.w3.org/2001/XMLSchema-instance'
XSD_TYPES = {'int': 'xsd:int', 'long': 'xsd:long', 'float': 'xsd:float', 'boolean': 'xsd:boolean',
             'string': 'xsd:string', 'date': 'xsd:date', 'dateTime': 'xsd:dateTime', 'time': 'xsd:time',
             'bytes': 'xsd:base64Binary'}
INT_ARRAYS = {'ArrayOfInt': 'int', 'ArrayOfLong': 'long'}


class Fault(Exception):
    def __init__(self, text, code='SOAP-ENV:Client'):
        super().__init__(text)
        self.text, self.code = text, code


def xml_name(field):
    return field[:-1].lower() if field.endswith('_') else field


def local(tag):
    return tag.split('}', 1)[1] if tag.startswith('{') else tag


def ns_of(tag):
    return tag[1:].split('}', 1)[0] if tag.startswith('{') else ''


def esc(text):
    # CR, LF and TAB as references: a parser reads them back unchanged, in attributes too.
    return (html.escape(str(text), quote=True)
            .replace('\r', '&#13;').replace('\n', '&#10;').replace('\t', '&#9;'))


def all_fields(type_name):
    xml, seg, attrs, inline, base, fields = TYPES[type_name]
    return all_fields(base) if base else fields


def check_value(kind, text, where):
    try:
        if kind in ('int', 'long'):
            int(text)
        elif kind == 'float':
            if text not in ('INF', '-INF', 'NaN'):
                float(text)
        elif kind == 'boolean':
            if text not in ('true', 'false', '1', '0'):
                raise ValueError
    except ValueError:
        raise Fault('invalid %s value %r for %s' % (kind, text, where))


def bool_norm(text):
    return {'1': 'true', '0': 'false'}.get(text, text)


def record_from_element(type_name, element):
    """Attributes of an attribute-form record as a dict; unknown names or bad values fault."""
    kinds = {xml_name(f[0]): f[1] for f in all_fields(type_name)}
    record = {}
    for key, value in element.attrib.items():
        if key.startswith('{'):
            continue
        if key not in kinds:
            raise Fault('unknown attribute %s of %s' % (key, type_name))
        check_value(kinds[key], value, '%s.%s' % (type_name, key))
        record[key] = bool_norm(value) if kinds[key] == 'boolean' else value
    for child in element:
        raise Fault('unexpected element %s in %s' % (local(child.tag), type_name))
    return record


class Service:
    def __init__(self, seed_path, root):
        self.seed_path = seed_path
        self.default_root = root
        self.lock = threading.Lock()
        self.ports = {p['stem']: p for p in PORTS}
        self.reset()

    def reset(self):
        with open(self.seed_path, encoding='utf-8') as f:
            self.seed = json.load(f)
        self.data = copy.deepcopy(self.seed)
        self.tokens = set()
        self.requests = []
        self.injections = []
        self.bad_login = 'empty'
        self.root = self.default_root

    # -------------------------------------------------------------- WSDL
    def wsdl(self, stem, base):
        port = self.ports[stem]
        seg = port['segment']
        tns = self.root + seg + '/'
        used_types, used_arrays = set(), set()

        def need(type_name):
            if type_name in TYPES and type_name not in used_types:
                used_types.add(type_name)
                xml, s, attrs, inline, b, fields = TYPES[type_name]
                if b:
                    need(b)
                for f in fields:
                    need(f[1])
            elif type_name in ARRAYS and type_name not in used_arrays:
                used_arrays.add(type_name)
                need(ARRAYS[type_name][0])

        elements = {}  # namespace -> {element name: type name}

        def ns_uri(ns):
            return self.root + {'schema': seg, 'core': 'core', 'financial': 'financial'}[ns] + '/schema'

        for name, params, result in port['ops']:
            for p in params:
                need(p[1])
                if p[2]:
                    elements.setdefault(ns_uri(p[2]), {})[p[4] or xml_name(p[0])] = (p[1], p[3])
            if result:
                need(result[0])
                if result[2]:
                    elements.setdefault(ns_uri(result[2]), {})[result[1]] = (result[0], result[3])
        segments_of = {}
        for t in used_types:
            segments_of.setdefault(self.root + TYPES[t][1] + '/schema', []).append(('type', t))
        for a in used_arrays:
            segments_of.setdefault(self.root + ARRAYS[a][1] + '/schema', []).append(('array', a))
        for ns in elements:
            segments_of.setdefault(ns, [])
        prefixes = {ns: 's%d' % i for i, ns in enumerate(sorted(segments_of))}

        def qtype(type_name):
            if type_name in XSD_TYPES:
                return XSD_TYPES[type_name]
            seg_of = TYPES[type_name][1] if type_name in TYPES else ARRAYS[type_name][1]
            return '%s:%s' % (prefixes[self.root + seg_of + '/schema'], type_name)

        out = ['<?xml version="1.0" encoding="UTF-8"?>',
               '<definitions xmlns="http://schemas.xmlsoap.org/wsdl/" '
               'xmlns:soap="http://schemas.xmlsoap.org/wsdl/soap/" '
               'xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:tns="%s" %s name="%s" targetNamespace="%s">'
               % (tns, ' '.join('xmlns:%s="%s"' % (p, ns) for ns, p in prefixes.items()), port['service'], tns),
               '<types>']
        for ns in sorted(segments_of):
            out.append('<xsd:schema targetNamespace="%s">' % ns)
            for other in sorted(segments_of):
                if other != ns:
                    out.append('<xsd:import namespace="%s"/>' % other)
            for kind, name in sorted(segments_of[ns]):
                if kind == 'type':
                    out.append(self.xsd_type(name, qtype))
                else:
                    out.append(self.xsd_array(name, qtype))
            for el, (type_name, items) in sorted(elements.get(ns, {}).items()):
                if type_name in ARRAYS or type_name in INT_ARRAYS:
                    item_type = INT_ARRAYS.get(type_name) or ARRAYS[type_name][0]
                    out.append('<xsd:element name="%s"><xsd:complexType><xsd:sequence>'
                               '<xsd:element name="%s" type="%s" form="unqualified" minOccurs="0" maxOccurs="unbounded"/>'
                               '</xsd:sequence></xsd:complexType></xsd:element>' % (el, items or 'item', qtype(item_type)))
                else:
                    out.append('<xsd:element name="%s" type="%s"/>' % (el, qtype(type_name)))
            out.append('</xsd:schema>')
        out.append('</types>')
        for name, params, result in port['ops']:
            out.append('<message name="%sRequest">' % name)
            for p in params:
                if p[2]:
                    out.append('<part name="%s" element="%s:%s"/>' % (p[4] or xml_name(p[0]), prefixes[ns_uri(p[2])],
                                                                   p[4] or xml_name(p[0])))
                else:
                    out.append('<part name="%s" type="%s"/>' % (p[4] or xml_name(p[0]), qtype(p[1])))
            out.append('</message>')
            out.append('<message name="%sResponse">' % name)
            if result:
                if result[2]:
                    out.append('<part name="%s" element="%s:%s"/>' % (result[1], prefixes[ns_uri(result[2])], result[1]))
                else:
                    out.append('<part name="%s" type="%s"/>' % (result[1] or 'return', qtype(result[0])))
            out.append('</message>')
        out.append('<portType name="%s">' % port['port'])
        for name, params, result in port['ops']:
            out.append('<operation name="%s"><input message="tns:%sRequest"/><output message="tns:%sResponse"/></operation>'
                       % (name, name, name))
        out.append('</portType>')
        out.append('<binding name="%sBinding" type="tns:%s">' % (port['port'], port['port']))
        out.append('<soap:binding style="rpc" transport="http://schemas.xmlsoap.org/soap/http"/>')
        for name, params, result in port['ops']:
            out.append('<operation name="%s"><soap:operation soapAction="%s%s"/>'
                       '<input><soap:body use="literal" namespace="%s"/></input>'
                       '<output><soap:body use="literal" namespace="%s"/></output></operation>'
                       % (name, tns, name, tns, tns))
        out.append('</binding>')
        out.append('<service name="%s"><port name="%s" binding="tns:%sBinding">'
                   '<soap:address location="%s/soap/%s"/></port></service>'
                   % (port['service'], port['port'], port['port'], esc(base), stem))
        out.append('</definitions>')
        return '\n'.join(out)

    def xsd_type(self, name, qtype):
        xml, seg, attrs, inline, base, fields = TYPES[name]
        if base:
            return ('<xsd:complexType name="%s"><xsd:complexContent><xsd:extension base="%s"/>'
                    '</xsd:complexContent></xsd:complexType>' % (name, qtype(base)))
        if attrs:
            return '<xsd:complexType name="%s">%s</xsd:complexType>' % (name, ''.join(
                '<xsd:attribute name="%s" type="%s"/>' % (xml_name(f[0]), qtype(f[1])) for f in fields))
        parts = []
        for f, kind, form, items in fields:
            if form == 'U':
                item_type = INT_ARRAYS.get(kind) or ARRAYS[kind][0]
                item = items or item_type[0].lower() + item_type[1:]
                if inline:
                    parts.append('<xsd:element name="%s" type="%s" form="unqualified" minOccurs="0" maxOccurs="unbounded"/>'
                                 % (item, qtype(item_type)))
                else:
                    parts.append('<xsd:element name="%s" form="unqualified" minOccurs="0"><xsd:complexType><xsd:sequence>'
                                 '<xsd:element name="%s" type="%s" form="unqualified" minOccurs="0" maxOccurs="unbounded"/>'
                                 '</xsd:sequence></xsd:complexType></xsd:element>' % (xml_name(f), item, qtype(item_type)))
            else:
                parts.append('<xsd:element name="%s" type="%s" form="unqualified" minOccurs="%d"/>'
                             % (xml_name(f), qtype(kind), 1 if form == 'E' else 0))
        return '<xsd:complexType name="%s"><xsd:sequence>%s</xsd:sequence></xsd:complexType>' % (name, ''.join(parts))

    def xsd_array(self, name, qtype):
        item = ARRAYS[name][0]
        if item in ARRAYS:  # an array of arrays
            return ('<xsd:complexType name="%s"><xsd:sequence><xsd:element name="array" type="%s" form="unqualified" '
                    'minOccurs="0" maxOccurs="unbounded"/></xsd:sequence></xsd:complexType>' % (name, qtype(item)))
        return ('<xsd:complexType name="%s"><xsd:sequence><xsd:any minOccurs="0" maxOccurs="unbounded" '
                'processContents="lax"/></xsd:sequence></xsd:complexType>' % name)

    # -------------------------------------------------------------- requests
    def parse_call(self, stem, body, soap_action):
        port = self.ports[stem]
        seg = port['segment']
        try:
            envelope = ET.fromstring(body)
        except ET.ParseError as e:
            raise Fault('request is not XML: %s' % e)
        if envelope.tag != '{%s}Envelope' % SOAP_ENV:
            raise Fault('not a SOAP 1.1 envelope: %s' % envelope.tag)
        bodies = [c for c in envelope if c.tag == '{%s}Body' % SOAP_ENV]
        if len(bodies) != 1 or len(bodies[0]) != 1:
            raise Fault('the body must hold exactly one operation element')
        wrapper = bodies[0][0]
        op_name = local(wrapper.tag)
        if ns_of(wrapper.tag) != self.root + seg + '/':
            raise Fault('wrong namespace of %s: %r' % (op_name, ns_of(wrapper.tag)))
        ops = {o[0]: o for o in port['ops']}
        if op_name not in ops:
            raise Fault('no operation %s in %s' % (op_name, port['port']))
        expected = '"%s%s/%s"' % (self.root, seg, op_name)
        if soap_action != expected:
            raise Fault('wrong SOAPAction %r, expected %s' % (soap_action, expected))
        name, params, result = ops[op_name]
        args = {}
        children = list(wrapper)
        for child in children:
            match = [p for p in params if (p[4] or xml_name(p[0])) == local(child.tag)]
            if not match:
                raise Fault('unknown parameter %s of %s' % (local(child.tag), op_name))
            p = match[0]
            want_ns = ''
            if p[2]:
                want_ns = self.root + {'schema': seg, 'core': 'core', 'financial': 'financial'}[p[2]] + '/schema'
            if ns_of(child.tag) != want_ns:
                raise Fault('parameter %s of %s must be in namespace %r, not %r' % (local(child.tag), op_name, want_ns,
                                                                                  ns_of(child.tag)))
            args[p[0]] = self.parse_value(p[1], child, p[3])
        order = [local(c.tag) for c in children]
        declared = [p[4] or xml_name(p[0]) for p in params if (p[4] or xml_name(p[0])) in order]
        if order != declared:
            raise Fault('parameters of %s out of order: %s' % (op_name, order))
        return op_name, args, result

    def parse_value(self, kind, element, items):
        if kind in XSD_TYPES:
            text = element.text or ''
            check_value(kind, text, local(element.tag))
            return text
        if kind in INT_ARRAYS:
            values = []
            for c in element:
                if local(c.tag) != (items or 'item') or ns_of(c.tag):
                    raise Fault('unexpected item %s' % c.tag)
                check_value(INT_ARRAYS[kind], c.text or '', local(element.tag))
                values.append(c.text)
            return values
        if kind in ARRAYS:
            item_type = ARRAYS[kind][0]
            values = []
            for c in element:
                if local(c.tag) != items or ns_of(c.tag):
                    raise Fault('unexpected item %s of %s, expected %s' % (c.tag, kind, items))
                values.append(record_from_element(item_type, c))
            return values
        if TYPES[kind][2]:
            return record_from_element(kind, element)
        return element  # child-element records: kept as XML

    # -------------------------------------------------------------- answers
    def record_xml(self, element, ns, record):
        attrs = ''.join(' %s="%s"' % (k, esc(v)) for k, v in record.items())
        return '<NS2:%s xmlns:NS2="%s"%s/>' % (element, ns, attrs)

    def envelope(self, inner):
        return ('<?xml version="1.0" encoding="UTF-8"?>\n<SOAP-ENV:Envelope xmlns:SOAP-ENV="%s"><SOAP-ENV:Body>%s'
                '</SOAP-ENV:Body></SOAP-ENV:Envelope>' % (SOAP_ENV, inner))

    def fault_xml(self, fault):
        return self.envelope('<SOAP-ENV:Fault><faultcode>%s</faultcode><faultstring>%s</faultstring></SOAP-ENV:Fault>'
                             % (esc(fault.code), esc(fault.text)))

    def answer(self, stem, op, result, value):
        seg = self.ports[stem]['segment']
        wrapper_ns = self.root + seg + '/'
        schema_ns = self.root + seg + '/schema'
        inner = ''
        if result is not None and value is not None:
            kind, element, ns, items = result
            if kind in TYPES:
                inner = self.record_xml(element, schema_ns, value)
            elif kind in ARRAYS and ARRAYS[kind][0] in ARRAYS:
                rows = ''.join('<array>%s</array>' % ''.join(
                    '<%s key="%s" value="%s"/>' % ('fieldValues', esc(k), esc(v)) for k, v in row.items()) for row in value)
                inner = '<NS2:%s xmlns:NS2="%s">%s</NS2:%s>' % (element, schema_ns, rows, element)
            elif kind in ARRAYS:
                items_xml = ''.join('<%s%s/>' % (items, ''.join(' %s="%s"' % (k, esc(v)) for k, v in r.items()))
                                    for r in value)
                inner = '<NS2:%s xmlns:NS2="%s">%s</NS2:%s>' % (element, schema_ns, items_xml, element)
            else:
                inner = '<%s>%s</%s>' % (element or 'return', esc(value), element or 'return')
        return self.envelope('<NS1:%sResponse xmlns:NS1="%s">%s</NS1:%sResponse>' % (op, wrapper_ns, inner, op))

    # -------------------------------------------------------------- operations
    def call(self, stem, op, args, cookie):
        if op == 'login':
            login = self.data['login']
            if args.get('username') == login['username'] and args.get('password') == login['password']:
                token = secrets.token_hex(16)
                self.tokens.add(token)
                return token
            if self.bad_login == 'fault':
                raise Fault('Anmeldung abgelehnt')
            return ''
        if op == 'ping':
            return 'pong'
        if cookie not in self.tokens:
            raise Fault('not logged in (no valid PHPSESSID)')
        handler = getattr(self, 'op_' + op, None)
        if handler is None:
            raise Fault('%s is not available in the stand-in' % op, 'SOAP-ENV:Server')
        return handler(args)

    def find(self, table, key, value):
        return next((r for r in self.data[table] if r.get(key) == value), None)

    def op_authenticate(self, args):
        return None

    def op_fetchProfileById(self, args):
        return self.find('profiles', 'id', args['profileId'])

    def op_saveProfile(self, args):
        return self.save('profiles', 'id', args.get('profile') or {})

    def op_fetchProfilePicture(self, args):
        photo = self.data['photos'].get(args['profileId'])
        return photo or ''

    def op_updateProfilePassword(self, args):
        profile = self.find('profiles', 'id', args['profileId'])
        if profile is None:
            raise Fault('unknown profile %s' % args['profileId'])
        return 'Passwort geändert'

    def op_saveAccessGroupUser(self, args):
        user = args.get('saveAccessGroupUserRequest') or {}
        if 'groupId' not in user or 'userId' not in user:
            raise Fault('groupId and userId are required')
        if not any(u == user for u in self.data['accessGroupUsers']):
            self.data['accessGroupUsers'].append(dict(user))
        return user

    def op_deleteAccessGroupUser(self, args):
        user = args.get('deleteAccessGroupUserRequest') or {}
        if user not in self.data['accessGroupUsers']:
            raise Fault('no such access-group user')
        self.data['accessGroupUsers'].remove(user)
        return None

    def op_fetchProfileUniversityStatistic(self, args):
        return self.find('statistics', 'profileId', args['profileId'])

    def op_saveProfileUniversityStatistic(self, args):
        stat = args.get('ProfileUniversityStatistic') or {}
        current = self.find('statistics', 'profileId', stat.get('profileId'))
        if current is None:
            return 'false'
        current.update(stat)
        return 'true'

    def op_saveProfileAddress(self, args):
        return self.save('addresses', 'id', args.get('profileAddress') or {})

    def op_fetchProfileAddressById(self, args):
        return self.find('addresses', 'id', args['profileAddressId'])

    def op_fetchProfileAddressByExample(self, args):
        example = args.get('example') or {}
        rows = [r for r in self.data['addresses'] if all(r.get(k) == v for k, v in example.items())]
        return sorted(rows, key=lambda r: int(r['id']))

    def op_deleteProfileAddress(self, args):
        address = self.find('addresses', 'id', (args.get('profileAddress') or {}).get('id'))
        if address is None:
            raise Fault('unknown address')
        self.data['addresses'].remove(address)
        return None

    def data_source(self, source_id):
        source = self.find('dataSources', 'id', source_id)
        if source is None:
            raise Fault('unknown data source %s' % source_id)
        return source

    def op_createEntityByDataSource(self, args):
        source = self.data_source(args['dataSourceId'])
        new_id = str(max([int(r['id']) for r in source['rows']] + [0]) + 1)
        row = {f: '' for f in source['fields']}
        row.update({'id': new_id, 'c_domain': '0', 'c_aktiv': '1'})
        return [{'key': k, 'value': v} for k, v in row.items()]

    def op_saveEntityByDataSource(self, args):
        source = self.data_source(args['dataSourceId'])
        pairs = {p.get('key'): p.get('value', '') for p in args.get('dataSourceEntity') or []}
        row = self.find_row(source, pairs.get('id'))
        if row is None:
            return 'false'
        row.update({k: v for k, v in pairs.items() if k in source['fields']})
        return 'true'

    def find_row(self, source, row_id):
        return next((r for r in source['rows'] if r['id'] == row_id), None)

    def op_fetchDataSourceRowById(self, args):
        row = self.find_row(self.data_source(args['dataSourceId']), args['rowId'])
        return None if row is None else [{'key': k, 'value': v} for k, v in row.items()]

    def save(self, table, key, record):
        if record.get(key):
            current = self.find(table, key, record[key])
            if current is None:
                raise Fault('unknown %s %s' % (key, record[key]))
            current.update(record)
            return current
        new_id = str(max([int(r[key]) for r in self.data[table]] + [0]) + 1)
        stored = dict(record)
        stored[key] = new_id
        self.data[table].append(stored)
        return stored


def make_handler(service):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = 'HTTP/1.1'
        # Headers and body leave in one segment (flushed after each request), without Nagle:
        # otherwise every answer waits for the client's delayed acknowledgement.
        wbufsize = -1
        disable_nagle_algorithm = True

        def log_message(self, fmt, *args):
            pass

        def send(self, status, body, content_type='text/xml; charset=utf-8'):
            data = body.encode('utf-8') if isinstance(body, str) else body
            self.send_response(status)
            self.send_header('Content-Type', content_type)
            self.send_header('Content-Length', str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def base(self):
            scheme = 'https' if isinstance(self.connection, ssl.SSLSocket) else 'http'
            return '%s://%s' % (scheme, self.headers.get('Host') or '127.0.0.1')

        def do_GET(self):
            if self.path == '/__requests':
                with service.lock:
                    body = json.dumps(service.requests, ensure_ascii=False)
                return self.send(200, body, 'application/json')
            if self.path.startswith('/soap/') and self.path.endswith('.wsdl'):
                stem = self.path[len('/soap/'):-len('.wsdl')]
                if stem in service.ports:
                    with service.lock:
                        service.requests.append({'method': 'GET', 'path': self.path, 'cookie': self.headers.get('Cookie')})
                    return self.send(200, service.wsdl(stem, self.base()))
            self.send(404, 'not found', 'text/plain')

        def read_body(self):
            length = int(self.headers.get('Content-Length') or 0)
            return self.rfile.read(length)

        def do_POST(self):
            body = self.read_body()
            if self.path == '/__reset':
                with service.lock:
                    service.reset()
                return self.send(200, '{}', 'application/json')
            if self.path == '/__inject':
                with service.lock:
                    service.injections.append(json.loads(body or b'{}'))
                return self.send(200, '{}', 'application/json')
            if self.path == '/__config':
                with service.lock:
                    config = json.loads(body or b'{}')
                    service.bad_login = config.get('badLogin', service.bad_login)
                    service.root = config.get('root', service.root)
                return self.send(200, '{}', 'application/json')
            if not self.path.startswith('/soap/') or self.path[len('/soap/'):] not in service.ports:
                return self.send(404, 'not found', 'text/plain')
            stem = self.path[len('/soap/'):]
            cookie_header = self.headers.get('Cookie')
            entry = {'method': 'POST', 'path': self.path, 'host': self.headers.get('Host'),
                     'clientPort': self.client_address[1],
                     'soapAction': self.headers.get('SOAPAction'),
                     'cookie': cookie_header, 'contentType': self.headers.get('Content-Type'),
                     'body': body.decode('utf-8', 'replace')}
            with service.lock:
                service.requests.append(entry)
            token = None
            for piece in (cookie_header or '').split(';'):
                name, _, value = piece.strip().partition('=')
                if name == 'PHPSESSID':
                    token = value
            try:
                if not (self.headers.get('Content-Type') or '').startswith('text/xml'):
                    raise Fault('Content-Type must be text/xml')
                with service.lock:
                    op, args, result = service.parse_call(stem, body, self.headers.get('SOAPAction'))
                    entry['operation'] = op
                    injection = next((i for i in service.injections if i.get('op') in (op, '*') and i.get('count', 1) > 0),
                                     None)
                    if injection:
                        injection['count'] = injection.get('count', 1) - 1
                if injection and injection.get('mode') == 'delay':
                    time.sleep(float(injection.get('seconds', 1)))
                elif injection and injection.get('mode') == 'http503':
                    return self.send(503, 'Service Unavailable', 'text/plain')
                elif injection and injection.get('mode') == 'fault':
                    raise Fault(injection.get('faultstring', 'Eingespeister Fehler'), 'SOAP-ENV:Server')
                elif injection and injection.get('mode') in ('nil', 'empty'):
                    empty = None
                    if injection['mode'] == 'empty' and result is not None:
                        empty = {} if result[0] in TYPES else [] if result[0] in ARRAYS else ''
                    with service.lock:
                        answer = service.answer(stem, op, result, empty)
                    return self.send(200, answer)
                elif injection and injection.get('mode') == 'otherid':
                    sent = next((v for v in args.values() if isinstance(v, dict)), {})
                    other = dict(sent, id=str(injection.get('id', 9999)))
                    with service.lock:
                        answer = service.answer(stem, op, result, other)
                    return self.send(200, answer)
                with service.lock:
                    value = service.call(stem, op, args, token)
                    answer = service.answer(stem, op, result, value)
                self.send(200, answer)
            except Fault as fault:
                self.send(500, service.fault_xml(fault))

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--port', type=int, default=0)
    parser.add_argument('--port-file', required=True)
    parser.add_argument('--seed', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), 'seed.json'))
    parser.add_argument('--root', default='http://pq7.campus.local/soap/')
    parser.add_argument('--tls', nargs=2, metavar=('CERT', 'KEY'))
    args = parser.parse_args()
    service = Service(args.seed, args.root)
    server = ThreadingHTTPServer(('127.0.0.1', args.port), make_handler(service))
    server.daemon_threads = True
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls[0], args.tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    tmp = args.port_file + '.tmp'
    with open(tmp, 'w') as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, args.port_file)
    server.serve_forever()


if __name__ == '__main__':
    main()
