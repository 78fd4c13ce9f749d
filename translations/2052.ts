<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QObject</name>
    <message>
        <source>Pallarix</source>
        <translation>Pallarix</translation>
    </message>
</context>
<context>
    <name>IConfigureService</name>
    <message>
        <source>The folder &quot;%1&quot; is not a valid folder; &quot;%2&quot; is used instead.</source>
        <translation>文件夹“%1”无效，已改用“%2”。</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; cannot be created; &quot;%2&quot; is used instead.</source>
        <translation>无法创建文件夹“%1”，已改用“%2”。</translation>
    </message>
</context>
<context>
    <name>IBarcodeFrame</name>
    <message>
        <source>Barcode recognition results</source>
        <translation>条码识别结果</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>复制到剪贴板</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>打开目录</translation>
    </message>
    <message>
        <source>The barcode content has been saved to barcode.csv</source>
        <translation>条码内容已保存到 barcode.csv</translation>
    </message>
</context>
</TS>
