#!/usr/bin/python3
"""Checks the campus web-service stand-in with an independent SOAP client (zeep): every WSDL
loads with its service and port, login returns a token, and fetchProfileAddressById with that
token as cookie returns the seeded address. Usage: zeep_check.py <peers folder>"""
import os
import sys

import requests
import zeep
from zeep.transports import Transport

PORTS = [('core', 'CoreService', 'CorePortType'),
         ('contactHistory', 'ContactHistoryService', 'ContactHistoryServicePortType'),
         ('accessGroup', 'AccessGroupService', 'AccessGroupServicePortType'),
         ('gradeSubject', 'GradeSubjectServiceService', 'GradeSubjectServicePortType'),
         ('grade', 'GradeService', 'GradeServicePortType'),
         ('profile', 'ProfileService', 'ProfilePortType'),
         ('dataSource', 'DataSourceService', 'DataSourcePortType'),
         ('profileSemester', 'StudentService', 'StudentServicePortType'),
         ('profileUniversityStatistic', 'ProfileUniversityStatisticService', 'ProfileUniversityStatisticPortType'),
         ('cohort', 'CohortService', 'CohortPortType'),
         ('tag', 'TagService', 'TagServicePortType'),
         ('profileAddress', 'ProfileAddressService', 'ProfileAddressPortType')]


def env(peers):
    values = {}
    with open(os.path.join(peers, 'campussoap.env'), encoding='utf-8') as f:
        for line in f:
            key, _, value = line.rstrip('\n').partition('=')
            values[key] = value
    return values


def main():
    settings = env(sys.argv[1])
    base = settings['URL']
    session = requests.Session()
    clients = {}
    for stem, service, port in PORTS:
        client = zeep.Client(base + '/soap/%s.wsdl' % stem, transport=Transport(session=session))
        clients[stem] = client.bind(service, port)
        assert clients[stem]._binding_options['address'] == base + '/soap/' + stem, clients[stem]._binding_options
    token = clients['core'].login(settings['USER'], settings['PASSWORD'])
    assert token and len(token) >= 16, repr(token)
    session.cookies.set('PHPSESSID', token)
    address = clients['profileAddress'].fetchProfileAddressById(11)
    assert address is not None, 'no address 11'
    assert address['street'] == 'Hauptstraße 1' and address['city'] == 'München', address
    assert int(address['profileId']) == 1001 and int(address['type']) == 0, address
    missing = clients['profileAddress'].fetchProfileAddressById(999)
    assert missing is None, missing
    print('zeep: 12 WSDLs, login and fetchProfileAddressById ok')


if __name__ == '__main__':
    main()
