#!/usr/bin/python3
"""The plain client of the completion benchmark: the same SOAP and REST calls as the program
(envelopes as the campus stand-in recorded them from the program's run, ids and codes filled
in), over http.client keep-alive connections. usage: peer_complete.py SOAP_URL POSTAL_ROOT
TEMPLATES.json FIRST COUNT LOCAL.json"""
import http.client
import json
import re
import sys
import urllib.parse

soap_url, postal_root, templates, first, count, local = sys.argv[1:7]
first, count = int(first), int(count)
tpl = json.load(open(templates, encoding='utf-8'))
known = json.load(open(local, encoding='utf-8'))
soap = urllib.parse.urlsplit(soap_url)
postal = urllib.parse.urlsplit(postal_root)
sconn = http.client.HTTPConnection(soap.hostname, soap.port)
pconn = http.client.HTTPConnection(postal.hostname, postal.port)


def post(kind, body, cookie=None):
    headers = {'Content-Type': tpl[kind]['contentType'], 'SOAPAction': tpl[kind]['soapAction']}
    if cookie:
        headers['Cookie'] = 'PHPSESSID=' + cookie
    sconn.request('POST', tpl[kind]['path'], body.encode('utf-8'), headers)
    r = sconn.getresponse()
    data = r.read().decode('utf-8')
    if r.status != 200:
        raise SystemExit('SOAP %s: %s' % (kind, data[:200]))
    return data


token = re.search(r'>([0-9a-f]{32})<', post('login', tpl['login']['body'])).group(1)
saved = 0
for address_id in range(first, first + count):
    answer = post('fetch', re.sub(r'>\d+<', '>%d<' % address_id, tpl['fetch']['body'], count=1), token)
    zip_code = re.search(r' zip="([^"]*)"', answer).group(1).strip()
    codes = known.get(zip_code)
    if codes is None:
        pconn.request('GET', postal.path + '/Localities?postalCode=%s&page=1&pageSize=10' % urllib.parse.quote(zip_code))
        r = pconn.getresponse()
        items = json.loads(r.read() or b'[]')
        if r.status != 200 or not items:
            continue
        codes = [items[0]['district']['key'], items[0]['federalState']['key']]
        known[zip_code] = codes
    body = tpl['save']['body']
    body = re.sub(r' id="\d+"', ' id="%d"' % address_id, body, count=1)
    body = re.sub(r' zip="[^"]*"', ' zip="%s"' % zip_code, body, count=1)
    body = re.sub(r' statisticDistrictSignature="[^"]*"', ' statisticDistrictSignature="%s"' % codes[0], body)
    body = re.sub(r' statisticStateSignature="[^"]*"', ' statisticStateSignature="%s"' % codes[1], body)
    post('save', body, token)
    saved += 1
print('peer saved %d' % saved, file=sys.stderr)
