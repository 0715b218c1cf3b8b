INNER JOIN modulegroups g ON g.moduleid = m.id AND g.groupid = #groupid#
