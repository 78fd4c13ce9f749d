<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QObject</name>
    <message>
        <source>Pallarix</source>
        <translation>Pallarix</translation>
    </message>
    <message>
        <source>Confirm modification?</source>
        <translation>确认修改？</translation>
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
<context>
    <name>IBackupFrame</name>
    <message>
        <source>File backup</source>
        <translation>文件备份</translation>
    </message>
    <message>
        <source>Backup</source>
        <translation>备份</translation>
    </message>
    <message>
        <source>No backup</source>
        <translation>不备份</translation>
    </message>
    <message>
        <source>Default selection, don&apos;t ask next time</source>
        <translation>默认选择，下次不再询问</translation>
    </message>
    <message>
        <source>Do I need to back up the original image before editing?</source>
        <translation>编辑前是否需要备份原图？</translation>
    </message>
    <message>
        <source>Backup Settings: Global Settings &gt; General &gt; Picture Editing Settings</source>
        <translation>备份设置：全局设置 &gt; 常规 &gt; 图片编辑设置</translation>
    </message>
</context>
<context>
    <name>IBatchFrame</name>
    <message>
        <source>Document Output</source>
        <translation>文档输出</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>进度</translation>
    </message>
    <message>
        <source>Please select the list file on the left first</source>
        <translation>请先选择左侧列表中的文件</translation>
    </message>
    <message>
        <source>The crop margins leave nothing of %1.</source>
        <translation>裁剪边距使 %1 没有剩余内容。</translation>
    </message>
    <message>
        <source>The width %1 mm is outside 100 to 500 mm.</source>
        <translation>宽度 %1 毫米超出 100 至 500 毫米的范围。</translation>
    </message>
    <message>
        <source>The height %1 mm is outside 100 to 500 mm.</source>
        <translation>高度 %1 毫米超出 100 至 500 毫米的范围。</translation>
    </message>
    <message>
        <source>The storage location is not allowed to be the same as the current file!</source>
        <translation>存储位置不能与当前文件所在位置相同！</translation>
    </message>
    <message>
        <source>Cancelling</source>
        <translation>正在取消</translation>
    </message>
    <message>
        <source>File Processing Done</source>
        <translation>文件处理完成</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>%1: the picture cannot be read</source>
        <translation>%1：无法读取图片</translation>
    </message>
    <message>
        <source>These pictures were left unchanged:
%1
The processed pictures are kept in %2</source>
        <translation>以下图片未被修改：
%1
处理后的图片保存在 %2</translation>
    </message>
</context>
<context>
    <name>ICaptureWidget</name>
    <message>
        <source>Set baseline:</source>
        <translation>设置基准线：</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>上</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>左</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>右</translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation>下</translation>
    </message>
    <message>
        <source>Cutting method:</source>
        <translation>裁剪方式：</translation>
    </message>
    <message>
        <source>Leave blank</source>
        <translation>留白</translation>
    </message>
    <message>
        <source>Cut off</source>
        <translation>裁掉</translation>
    </message>
    <message>
        <source>Note:</source>
        <translation>说明：</translation>
    </message>
    <message>
        <source>This flag is used to crop all selected images</source>
        <translation>此标志用于裁剪所有选中的图片</translation>
    </message>
    <message>
        <source>This dotted line indicates that it is only used to crop the current image</source>
        <translation>此虚线表示仅用于裁剪当前图片</translation>
    </message>
</context>
<context>
    <name>IDocument</name>
    <message>
        <source>Import File</source>
        <translation>导入文件</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this file?</source>
        <translation>确定要删除此文件吗？</translation>
    </message>
    <message>
        <source>Add Files</source>
        <translation>添加文件</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>打开目录</translation>
    </message>
    <message>
        <source>Delete Files</source>
        <translation>删除文件</translation>
    </message>
    <message>
        <source>Check All/Inverse</source>
        <translation>全选/反选</translation>
    </message>
    <message>
        <source>Check Left All/Inverse</source>
        <translation>左页全选/反选</translation>
    </message>
    <message>
        <source>Check Right All/Inverse</source>
        <translation>右页全选/反选</translation>
    </message>
    <message>
        <source>Files List</source>
        <translation>文件列表</translation>
    </message>
    <message>
        <source>Books List</source>
        <translation>书籍列表</translation>
    </message>
    <message>
        <source>Please select the list file on the left first</source>
        <translation>请先选择左侧列表中的文件</translation>
    </message>
    <message>
        <source>These files could not be deleted: %1</source>
        <translation>以下文件无法删除：%1</translation>
    </message>
    <message>
        <source>The originals could not be backed up, nothing was edited.
%1</source>
        <translation>原图无法备份，未做任何编辑。
%1</translation>
    </message>
    <message>
        <source>Backing up the originals...</source>
        <translation>正在备份原图……</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>%1 already has %2 insertions: no more can be added</source>
        <translation>%1 已有 %2 个插入页，无法再添加</translation>
    </message>
    <message>
        <source>%1 is not a readable picture</source>
        <translation>%1 不是可读取的图片</translation>
    </message>
    <message>
        <source>%1 already exists: the picture was not replaced</source>
        <translation>%1 已存在，图片未被替换</translation>
    </message>
    <message>
        <source>The picture was not replaced: %1</source>
        <translation>图片未被替换：%1</translation>
    </message>
    <message>
        <source>%1 could not be deleted</source>
        <translation>%1 无法删除</translation>
    </message>
    <message>
        <source>%1: not a readable picture</source>
        <translation>%1：不是可读取的图片</translation>
    </message>
    <message>
        <source>%1: all %2 insertion numbers are taken</source>
        <translation>%1：全部 %2 个插入编号均已占用</translation>
    </message>
    <message>
        <source>Not inserted:
%1</source>
        <translation>未插入：
%1</translation>
    </message>
    <message>
        <source>Batch Print</source>
        <translation>批量打印</translation>
    </message>
    <message>
        <source>Printing %1 of %2</source>
        <translation>正在打印第 %1 张，共 %2 张</translation>
    </message>
</context>
<context>
    <name>IDocumentBottomBar</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>上一个</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一个</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>IDocumentRightBar</name>
    <message>
        <source>Scan</source>
        <translation>扫描</translation>
    </message>
</context>
<context>
    <name>IDocumentTopBar</name>
    <message>
        <source>Document Output</source>
        <translation>文档输出</translation>
    </message>
    <message>
        <source>Color Mode</source>
        <translation>色彩模式</translation>
    </message>
    <message>
        <source>Document Cropping</source>
        <translation>文档裁剪</translation>
    </message>
    <message>
        <source>Document Rotation</source>
        <translation>文档旋转</translation>
    </message>
    <message>
        <source>Color Balance</source>
        <translation>色彩平衡</translation>
    </message>
    <message>
        <source>Unified Size</source>
        <translation>统一尺寸</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>重命名</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>打印</translation>
    </message>
    <message>
        <source>The backup is successful, check the backup directory</source>
        <translation>备份成功，查看备份目录</translation>
    </message>
</context>
<context>
    <name>IFilterWidget</name>
    <message>
        <source>Color Mode</source>
        <translation>彩色模式</translation>
    </message>
    <message>
        <source>B&amp;W Mode</source>
        <translation>黑白模式</translation>
    </message>
    <message>
        <source>Gray Mode</source>
        <translation>灰度模式</translation>
    </message>
    <message>
        <source>Stamp Seal Mode</source>
        <translation>印章模式</translation>
    </message>
    <message>
        <source>Anti-counterfeiting</source>
        <translation>防伪模式</translation>
    </message>
</context>
<context>
    <name>IJumpFrame</name>
    <message>
        <source>Scan type switch</source>
        <translation>扫描类型切换</translation>
    </message>
    <message>
        <source>Camera Scanner</source>
        <translation>高拍仪</translation>
    </message>
    <message>
        <source>Book Scanner</source>
        <translation>书籍扫描仪</translation>
    </message>
    <message>
        <source>Please select the scan type.</source>
        <translation>请选择扫描类型。</translation>
    </message>
</context>
<context>
    <name>ImageMergeWidget</name>
    <message>
        <source>Horizontal</source>
        <translation>横向</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>纵向</translation>
    </message>
    <message>
        <source>Horizontal and vertical</source>
        <translation>横向和纵向</translation>
    </message>
</context>
<context>
    <name>IOcrFrame</name>
    <message>
        <source>Simplified Chinese;English</source>
        <translation>简体中文;英文</translation>
    </message>
    <message>
        <source>Simplified Chinese</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>英文</translation>
    </message>
    <message>
        <source>Traditional Chinese;English</source>
        <translation>繁体中文;英文</translation>
    </message>
    <message>
        <source>Traditional Chinese</source>
        <translation>繁体中文</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>其他</translation>
    </message>
    <message>
        <source>Text recognition</source>
        <translation>文字识别</translation>
    </message>
    <message>
        <source>Export file type:</source>
        <translation>导出文件类型：</translation>
    </message>
    <message>
        <source>Open directory</source>
        <translation>打开目录</translation>
    </message>
    <message>
        <source>Modify directory</source>
        <translation>修改目录</translation>
    </message>
    <message>
        <source>Start OCR</source>
        <translation>开始识别</translation>
    </message>
    <message>
        <source>Currently selected language:</source>
        <translation>当前选择的语言：</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>文件名：</translation>
    </message>
    <message>
        <source>Storage path:</source>
        <translation>存储路径：</translation>
    </message>
    <message>
        <source>Generate progress:</source>
        <translation>生成进度：</translation>
    </message>
    <message>
        <source>Please select language:</source>
        <translation>请选择语言：</translation>
    </message>
    <message>
        <source>Please select a language first!</source>
        <translation>请先选择语言！</translation>
    </message>
</context>
<context>
    <name>IOcrWidget</name>
    <message>
        <source>Word(OCR)</source>
        <translation>Word(OCR)</translation>
    </message>
    <message>
        <source>Excel(OCR)</source>
        <translation>Excel(OCR)</translation>
    </message>
    <message>
        <source>PDF</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>PDF(OCR)</source>
        <translation>PDF(OCR)</translation>
    </message>
    <message>
        <source>TXT(OCR)</source>
        <translation>TXT(OCR)</translation>
    </message>
    <message>
        <source>TIF</source>
        <translation>TIF</translation>
    </message>
    <message>
        <source>OFD</source>
        <translation>OFD</translation>
    </message>
</context>
<context>
    <name>IParameterWidget</name>
    <message>
        <source>Exposure</source>
        <translation>曝光</translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>色调</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>饱和度</translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>对比度</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation>锐度</translation>
    </message>
</context>
<context>
    <name>IPdfFrame</name>
    <message>
        <source>PDF Generator</source>
        <translation>PDF 生成器</translation>
    </message>
    <message>
        <source>Add picture</source>
        <translation>添加图片</translation>
    </message>
    <message>
        <source>Move up</source>
        <translation>上移</translation>
    </message>
    <message>
        <source>Move down</source>
        <translation>下移</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>置顶</translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation>置底</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清空</translation>
    </message>
    <message>
        <source>Reverse order</source>
        <translation>倒序</translation>
    </message>
    <message>
        <source>NO.</source>
        <translation>序号</translation>
    </message>
    <message>
        <source>Image file</source>
        <translation>图片文件</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>文件名：</translation>
    </message>
    <message>
        <source>Modify directory</source>
        <translation>修改目录</translation>
    </message>
    <message>
        <source>Open directory</source>
        <translation>打开目录</translation>
    </message>
    <message>
        <source>Storage path:</source>
        <translation>存储路径：</translation>
    </message>
    <message>
        <source>Build progress:</source>
        <translation>生成进度：</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Export picture mode:</source>
        <translation>导出图片模式：</translation>
    </message>
    <message>
        <source>Original size</source>
        <translation>原始尺寸</translation>
    </message>
    <message>
        <source>Equivalently centered</source>
        <translation>等比居中</translation>
    </message>
    <message>
        <source>Adaptive size</source>
        <translation>自适应尺寸</translation>
    </message>
    <message>
        <source>Compress mode:</source>
        <translation>压缩方式：</translation>
    </message>
    <message>
        <source>No compression</source>
        <translation>不压缩</translation>
    </message>
    <message>
        <source>LZW</source>
        <translation>LZW</translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation>JPEG</translation>
    </message>
    <message>
        <source>Picture Preview</source>
        <translation>图片预览</translation>
    </message>
    <message>
        <source>TIF Generator</source>
        <translation>TIF 生成器</translation>
    </message>
    <message>
        <source>OFD Generator</source>
        <translation>OFD 生成器</translation>
    </message>
    <message>
        <source>Please add a picture first</source>
        <translation>请先添加图片</translation>
    </message>
    <message>
        <source>Another job is still running, please wait until it has ended</source>
        <translation>另一项任务仍在进行，请等待其结束</translation>
    </message>
    <message>
        <source>The file name must not contain &quot;/&quot;</source>
        <translation>文件名不能包含“/”</translation>
    </message>
    <message>
        <source>PDF file saved successfully!</source>
        <translation>PDF 文件保存成功！</translation>
    </message>
    <message>
        <source>TIF file saved successfully!</source>
        <translation>TIF 文件保存成功！</translation>
    </message>
    <message>
        <source>OFD file saved successfully!</source>
        <translation>OFD 文件保存成功！</translation>
    </message>
</context>
<context>
    <name>IRenameWidget</name>
    <message>
        <source>Naming rules:</source>
        <translation>命名规则：</translation>
    </message>
    <message>
        <source>Prefix+Number</source>
        <translation>前缀+数字</translation>
    </message>
    <message>
        <source>Prefix:</source>
        <translation>前缀：</translation>
    </message>
    <message>
        <source>No more than 5 characters, can be empty, cannot end with a number or space</source>
        <translation>不超过 5 个字符，可为空，不能以数字或空格结尾</translation>
    </message>
    <message>
        <source>Number length:</source>
        <translation>数字长度：</translation>
    </message>
    <message>
        <source>Number start:</source>
        <translation>起始数字：</translation>
    </message>
    <message>
        <source>Number increment:</source>
        <translation>数字增量：</translation>
    </message>
    <message>
        <source>File rename preview:</source>
        <translation>重命名预览：</translation>
    </message>
</context>
<context>
    <name>IRotateWidget</name>
    <message>
        <source>No Change</source>
        <translation>不变</translation>
    </message>
    <message>
        <source>90º CW Rotation</source>
        <translation>顺时针旋转 90º</translation>
    </message>
    <message>
        <source>90º CCW Rotation</source>
        <translation>逆时针旋转 90º</translation>
    </message>
    <message>
        <source>180° Rotation</source>
        <translation>旋转 180°</translation>
    </message>
    <message>
        <source>Flip Vertically</source>
        <translation>垂直翻转</translation>
    </message>
    <message>
        <source>Flip Horizontally</source>
        <translation>水平翻转</translation>
    </message>
    <message>
        <source>Fine adjust</source>
        <translation>微调</translation>
    </message>
</context>
<context>
    <name>IUnifiedFormatWidget</name>
    <message>
        <source>A3-Horizontal</source>
        <translation>A3-横向</translation>
    </message>
    <message>
        <source>A3-Vertical</source>
        <translation>A3-纵向</translation>
    </message>
    <message>
        <source>A4-Horizontal</source>
        <translation>A4-横向</translation>
    </message>
    <message>
        <source>A4-Vertical</source>
        <translation>A4-纵向</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>Top Edges</source>
        <translation>顶端对齐</translation>
    </message>
    <message>
        <source>Centered</source>
        <translation>居中</translation>
    </message>
    <message>
        <source>Bottom Edges</source>
        <translation>底端对齐</translation>
    </message>
    <message>
        <source>Align Left</source>
        <translation>左对齐</translation>
    </message>
    <message>
        <source>Align Right</source>
        <translation>右对齐</translation>
    </message>
    <message>
        <source>No Change</source>
        <translation>不变</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Overspread</source>
        <translation>铺满</translation>
    </message>
    <message>
        <source>Background Settings</source>
        <translation>背景设置</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>尺寸</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>颜色</translation>
    </message>
    <message>
        <source>Content Position</source>
        <translation>内容位置</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>垂直</translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation>水平</translation>
    </message>
    <message>
        <source>Adjustment</source>
        <translation>调整方式</translation>
    </message>
</context>
</TS>
