#!/usr/bin/python3
"""The campus web-service stand-in with its profileAddress port on the campus MariaDB table
profil_adresse (so that a reload of the address list shows what was saved). Address FAULT_ID
always faults on save. Everything else is the stand-in of tests/peers/campussoap.

usage: addresssoap.py --port-file F --campus-env campusdb.env [--seed seed.json]
"""
import argparse
import json
import signal
import os
import subprocess
import sys
import tempfile
from http.server import ThreadingHTTPServer

HERE = os.path.dirname(os.path.abspath(__file__))
SOAP = os.path.join(HERE, '..', '..', '..', '..', 'peers', 'campussoap')
sys.path.insert(0, SOAP)
import campussoap  # noqa: E402

FAULT_ID = 7011
COLUMNS = {'zip': 'plz', 'city': 'ort', 'street': 'strasse',
           'statisticDistrictSignature': 'kreis', 'statisticStateSignature': 'bundesland'}


def text_literal(value):
    # Any text reaches SQL as a hex literal: nothing in it is read as SQL.
    return "CONVERT(X'%s' USING utf8mb4)" % str(value).encode('utf-8').hex()


class CampusDB:
    def __init__(self, env_file):
        env = dict(line.strip().split('=', 1) for line in open(env_file) if '=' in line)
        self.database = env['DATABASE']
        fd, self.options = tempfile.mkstemp(prefix='addresssoap', suffix='.cnf')
        with os.fdopen(fd, 'w') as f:
            f.write('[client]\nhost=%s\nport=%s\nuser=%s\npassword=%s\ndefault-character-set=utf8mb4\n'
                    % (env['HOST'], env['PORT'], env['USER'], env['PASSWORD']))

    def run(self, sql):
        out = subprocess.run(['mariadb', '--defaults-extra-file=' + self.options, '--batch', '--raw',
                              '--skip-column-names', self.database, '-e', sql],
                             capture_output=True, check=False)
        if out.returncode != 0:
            raise campussoap.Fault('database: ' + out.stderr.decode('utf-8', 'replace').strip(), 'SOAP-ENV:Server')
        return out.stdout.decode('utf-8')


class AddressService(campussoap.Service):
    def __init__(self, seed, root, db):
        self.db = db
        super().__init__(seed, root)

    def fetch(self, address_id):
        row = self.db.run(
            "SELECT JSON_OBJECT('id', id, 'profileId', profile_id, 'zip', plz, 'city', ort, 'street', strasse, "
            "'statisticDistrictSignature', kreis, 'statisticStateSignature', bundesland, 'active', active) "
            "FROM profil_adresse WHERE id = %d" % address_id).strip()
        if not row:
            return None
        data = json.loads(row)
        out = {k: str(v) for k, v in data.items() if v is not None and k != 'active'}
        out['active'] = 'true' if data.get('active') else 'false'
        return out

    def op_fetchProfileAddressById(self, args):
        return self.fetch(int(args['profileAddressId']))

    def op_saveProfileAddress(self, args):
        record = args.get('profileAddress') or {}
        address_id = int(record.get('id') or 0)
        if address_id == FAULT_ID:
            raise campussoap.Fault('Die Adresse %d kann nicht gespeichert werden.' % address_id, 'SOAP-ENV:Server')
        if self.fetch(address_id) is None:
            raise campussoap.Fault('unknown id %s' % record.get('id'))
        sets = ['%s = %s' % (column, text_literal(record[field])) for field, column in COLUMNS.items() if field in record]
        if sets:
            self.db.run('UPDATE profil_adresse SET %s WHERE id = %d' % (', '.join(sets), address_id))
        return self.fetch(address_id)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--port-file', required=True)
    parser.add_argument('--campus-env', required=True)
    parser.add_argument('--seed', default=os.path.join(SOAP, 'seed.json'))
    parser.add_argument('--root', default='http://pq7.campus.local/soap/')
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    service = AddressService(args.seed, args.root, CampusDB(args.campus_env))
    server = ThreadingHTTPServer(('127.0.0.1', 0), campussoap.make_handler(service))
    server.daemon_threads = True
    tmp = args.port_file + '.tmp'
    with open(tmp, 'w') as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, args.port_file)
    try:
        server.serve_forever()
    finally:
        os.unlink(service.db.options)


if __name__ == '__main__':
    main()
