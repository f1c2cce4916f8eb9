# SPDX-License-Identifier: GPL-3.0-or-later
# Network management against the fake platform: field checks, texts, each manager's steps.
corvale_test(test_manage core/manage/ManageFieldsTest.cpp core/manage/RouteManagerTest.cpp
             core/manage/ArpManagerTest.cpp core/manage/IpConfigManagerTest.cpp)
